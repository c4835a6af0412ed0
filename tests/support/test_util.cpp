#include "support/test_util.h"

#include "api/errors.h"

#include <QDir>
#include <QPixmap>

namespace ruvo::test {

QString kindOf(std::exception_ptr failure)
{
    if (!failure)
        return QStringLiteral("none");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        return QStringLiteral("api");
    } catch (const TimeoutError &) {
        return QStringLiteral("timeout");
    } catch (const TransportError &) {
        return QStringLiteral("transport");
    } catch (const FormatError &) {
        return QStringLiteral("format");
    } catch (const TypeError &) {
        return QStringLiteral("type");
    } catch (const ArgumentError &) {
        return QStringLiteral("argument");
    } catch (...) {
        return QStringLiteral("other");
    }
}

QString outputDir()
{
    QString dir = qEnvironmentVariable("RUVO_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/ruvo-test-output");
    QDir().mkpath(dir);
    return dir;
}

QString grabToPng(QWidget *widget, const QString &name)
{
    const QString path = outputDir() + u'/' + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace ruvo::test
