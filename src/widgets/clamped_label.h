#pragma once
// Plain text wrapped at word boundaries onto at most a given number of
// lines, the last one cut with an ellipsis when the text goes on; as tall
// as the lines it shows. For descriptions under a title ("at most two
// lines shown").
//
//   auto *description = new ui::ClampedLabel(entry.description, appFont(12), Role::textSecondary, 2);
//
// The text shown is the label's accessible name, also when it is cut; a
// text far longer than its lines hold is kept only by its start
// (ui::shownText).

#include "widgets/icons.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace ruvo::ui {

class ClampedLabel : public QWidget {
    Q_OBJECT
public:
    ClampedLabel(const QString &text, const QFont &font, Tint tint, int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return _text; }
    int maxLines() const { return _maxLines; }
    // The text as painted at a width, line by line ("…" ends a cut one).
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    Tint _tint;
    int _maxLines;
};

} // namespace ruvo::ui
