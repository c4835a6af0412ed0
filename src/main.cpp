#include "app/ruvo_app.h"
#include "state/app_state.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    // The toolkit first; the program reads no command line of its own.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RUVO Dashboard"));
    ruvo::AppState state;
    // Started through the event loop and not awaited, so the splash is drawn
    // while the session is restored.
    QTimer::singleShot(0, &state, [&state] { state.bootstrap(); });
    ruvo::RuvoApp root(&state);
    root.show();
    return app.exec();
}
