#pragma once
// The page shown while the session is being restored at start-up: the page
// background with a spinner in the middle, no text and no action.

#include <QWidget>

namespace ruvo {

class AppState;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(AppState *state, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace ruvo
