#pragma once
// A stand-in for a screen that is not built yet: its title and a line that
// says so.

#include <QWidget>

namespace ruvo {

class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &title, QWidget *parent = nullptr);
    const QString &title() const { return _title; }

private:
    QString _title;
};

} // namespace ruvo
