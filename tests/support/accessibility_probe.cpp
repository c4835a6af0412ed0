/*
 * Listens to Qt's accessibility events through a global update handler and keeps the ones a test
 * can ask about. The constructor installs the handler and switches the platform's accessibility
 * on; the destructor undoes both. The handler carries no context pointer, so record() is static
 * and finds the living probe through gProbe.
 */
#include "support/accessibility_probe.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace ruvo::test {

namespace {

AccessibilityProbe *gProbe = nullptr;

QPlatformAccessibility *platformAccessibility()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

AccessibilityProbe::AccessibilityProbe()
{
    Q_ASSERT(!gProbe);
    gProbe = this;
    QAccessible::installUpdateHandler(&AccessibilityProbe::record);
    if (QPlatformAccessibility *platform = platformAccessibility())
        platform->setActive(true);
}

AccessibilityProbe::~AccessibilityProbe()
{
    if (QPlatformAccessibility *platform = platformAccessibility())
        platform->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    gProbe = nullptr;
}

void AccessibilityProbe::record(QAccessibleEvent *event)
{
    // An event with no probe alive is dropped.
    if (!gProbe)
        return;
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::NameChanged:
    case QAccessible::ValueChanged:
    case QAccessible::Alert:
        break;
    default:
        return; // others may come from objects on their way out
    }
    // Name and value are copied now, as the object may change or die before the test looks.
    // Without an interface both stay empty.
    QAccessibleInterface *iface = event->accessibleInterface();
    Heard h{event->type(), event->object(), iface ? iface->text(QAccessible::Name) : QString(),
            iface ? iface->text(QAccessible::Value) : QString()};
    // The event's own value replaces the interface's one.
    if (event->type() == QAccessible::ValueChanged)
        h.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
    gProbe->_heard << h;
}

QStringList AccessibilityProbe::focusNames() const
{
    QStringList out;
    for (const Heard &h : _heard)
        if (h.type == QAccessible::Focus)
            out << h.name;
    return out;
}

// A destroyed object leaves a null pointer in its records, so they no longer match its old
// address.
QStringList AccessibilityProbe::valueChanges(const QObject *object) const
{
    QStringList out;
    for (const Heard &h : _heard)
        if (h.type == QAccessible::ValueChanged && h.object == object)
            out << h.value;
    return out;
}

} // namespace ruvo::test
