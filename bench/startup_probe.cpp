// The first-frame probe of the start-up bench, linked into both of its
// window programs (the program's own main and a bare Qt window) and into
// nothing else. It changes nothing the program does: it watches.
//
// It notes the monotonic clock when the program's own code starts (this
// file's static initialiser, run just before main), when the first paint
// pass of a top-level window has been drawn and flushed (as the window's
// expose or update request returns), and when the windows have
// drawn their last frame before a second without any paint (the screen the
// start settles on). Then it reads the process's memory, writes one line to
// stdout and ends the event loop:
//
//   startup-probe at_main_ns=.. first_frame_ns=.. settled_ns=.. frames=..
//                 rss_kb=.. hwm_kb=.. pss_kb=.. private_dirty_kb=..
//
// The clock is the one QDeadlineTimer reads, which the driver reads too, so
// the driver subtracts its own reading taken before it launched the process.
// RUVO_STARTUP_PROBE_TRACE=1 writes each paint event to stderr, to find what
// keeps a start from settling; RUVO_STARTUP_PROBE_EXIT_AT_REST=1 ends the
// process at once after the line, freeing nothing, so that what a heap
// profiler (heaptrack) reports as leaked is what the window holds at rest.
// The memory figures are Linux's (/proc/self); elsewhere they are -1.

#include "peak_memory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

const qint64 kAtMainNs = nowNs();

// A figure of /proc/self/smaps_rollup ("Pss", "Private_Dirty"), in kB.
qint64 rollupKb(const char *field) { return ruvo::bench::procKb(QStringLiteral("/proc/self/smaps_rollup"), field); }

class Probe : public QObject {
public:
    explicit Probe(QObject *parent) : QObject(parent)
    {
        _idle.setSingleShot(true);
        _idle.setInterval(kIdleMs);
        connect(&_idle, &QTimer::timeout, this, &Probe::_report);
        // A start that never stops painting (an endless animation) is cut
        // off: it settles at the cap.
        _cap.setSingleShot(true);
        _cap.setInterval(kCapMs);
        connect(&_cap, &QTimer::timeout, this, &Probe::_report);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (_reported)
            return false;
        const QEvent::Type type = event->type();
        if ((type == QEvent::Expose || type == QEvent::UpdateRequest) && watched->isWindowType() && !_passing) {
            // A window's paint pass (its widgets painted, the backing store
            // flushed) runs inside its expose or update request. Handed to
            // the window here so the time is taken as it returns; a marker
            // queued from the paint would wait behind whatever was queued
            // before it (the session's first steps, at start).
            _passing = true;
            _frameInPass = false;
            const bool handled = watched->event(event);
            _passing = false;
            if (_frameInPass)
                _frameDrawn();
            return handled;
        }
        if (type == QEvent::Paint && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            const QRect painted = static_cast<QPaintEvent *>(event)->rect();
            // After the first frame every repaint counts but a caret's
            // blink: a blinking cursor is a window at rest.
            const bool caret = painted.width() * painted.height() < kCaretArea;
            if (_trace)
                std::fprintf(stderr, "paint %.1f ms %s \"%s\" %dx%d%+d%+d\n",
                             double(nowNs() - kAtMainNs) / 1e6, widget->metaObject()->className(),
                             qPrintable(widget->objectName()), painted.width(), painted.height(),
                             painted.x(), painted.y());
            if (_firstFrameNs == 0 ? widget->isWindow() : !caret) {
                if (_passing) {
                    _frameInPass = true;
                } else if (!_framePending) {
                    // A paint outside a window's pass (a synchronous
                    // repaint): noted once it has returned to the loop.
                    _framePending = true;
                    QMetaObject::invokeMethod(this, [this] {
                        _framePending = false;
                        _frameDrawn();
                    }, Qt::QueuedConnection);
                }
            }
        }
        return false;
    }

private:
    static constexpr int kIdleMs = 1000;
    static constexpr int kCapMs = 10000;
    static constexpr int kCaretArea = 64 * 64;

    void _frameDrawn()
    {
        const qint64 now = nowNs();
        if (_firstFrameNs == 0) {
            _firstFrameNs = now;
            _cap.start();
        }
        _lastFrameNs = now;
        ++_frames;
        _idle.start();
    }

    void _report()
    {
        if (_reported)
            return;
        _reported = true;
        std::printf("startup-probe at_main_ns=%lld first_frame_ns=%lld settled_ns=%lld frames=%d "
                    "rss_kb=%lld hwm_kb=%lld pss_kb=%lld private_dirty_kb=%lld\n",
                    static_cast<long long>(kAtMainNs), static_cast<long long>(_firstFrameNs),
                    static_cast<long long>(_lastFrameNs), _frames,
                    static_cast<long long>(ruvo::bench::statusKb("VmRSS")),
                    static_cast<long long>(ruvo::bench::statusKb("VmHWM")),
                    static_cast<long long>(rollupKb("Pss")),
                    static_cast<long long>(rollupKb("Private_Dirty")));
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet("RUVO_STARTUP_PROBE_EXIT_AT_REST"))
            std::_Exit(0);
        QCoreApplication::exit(0);
    }

    QTimer _idle;
    QTimer _cap;
    qint64 _firstFrameNs = 0;
    qint64 _lastFrameNs = 0;
    int _frames = 0;
    bool _framePending = false;
    bool _passing = false;
    bool _frameInPass = false;
    bool _reported = false;
    const bool _trace = qEnvironmentVariableIsSet("RUVO_STARTUP_PROBE_TRACE");
};

// Called from the application object's constructor, before main goes on.
void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new Probe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
