#pragma once
// Tabs in the app's look: a bar of tabs, each as wide as its label and
// aligned to the start, the selected one in the accent 0xFF34A1DD with an
// underline, the others in textSecondary; over a stacked page area that
// shows the selected tab's page.
//
//   _tabs = new ui::TabView;
//   _tabs->addTab(QStringLiteral("Auth events"), eventsPage);   // the first is selected
//   _tabs->addTab(QStringLiteral("Sessions"), sessionsPage);
//   column->addWidget(_tabs, 1);
//
// Switching tabs only shows the other page: it loads nothing. Every page
// is built up front; a page behind another tab gets no Show event until it
// is selected, so a screen whose tabs all load at once starts their loads
// from the screen (loadWhenShown / followOrganisation on the screen), not
// from the pages.
//
// Keyboard: Tab reaches the bar (the focus ring sits on the selected tab),
// Left and Right select the previous and next tab, Home and End the first
// and last. The wheel scrolls the page, never the tabs. To assistive
// technology the bar is a list of page tabs.

#include <QTabBar>
#include <QWidget>

class QStackedWidget;
class QVBoxLayout;

namespace ruvo::ui {

class TabBar : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kHeight = 46;
    static constexpr int kPadding = 16;    // left and right of a label
    static constexpr int kIndicator = 3;   // the underline's height

    explicit TabBar(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void tabLayoutChange() override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void placeFocusRing();
    int _hovered = -1;
};

class TabView : public QWidget {
    Q_OBJECT
public:
    // spacing: between the bar and the pages (16 by default).
    explicit TabView(QWidget *parent = nullptr, int spacing = 16);

    // Adds a tab with its page (the view owns it); gives its index.
    int addTab(const QString &label, QWidget *page);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *page(int index) const;
    QWidget *currentPage() const;
    TabBar *bar() const { return _bar; }

Q_SIGNALS:
    // The selected tab changed (by the user or setCurrentIndex).
    void currentChanged(int index);

private:
    TabBar *_bar;
    QStackedWidget *_pages;
};

} // namespace ruvo::ui
