/*
 * Centres a spinner in an otherwise empty widget and paints the theme background behind it.
 */
#include "screens/account/splash_screen.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ruvo {

SplashScreen::SplashScreen(AppState *, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *spinner = new ui::Spinner(36, 4, QColor::fromRgba(brand::accent));
    spinner->setObjectName(QStringLiteral("splashSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignCenter);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    // The colour is read at each paint, so a repaint picks up the current theme.
    QPainter(this).fillRect(rect(), vc().background);
}

} // namespace ruvo

#include "moc_splash_screen.cpp"
