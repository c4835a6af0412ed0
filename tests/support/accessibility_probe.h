#pragma once
// What a screen reader is told, as the platform's bridge hears it. Qt sends
// no accessibility event while no reader listens, and offscreen none ever
// does: a probe turns Qt's accessibility on for as long as it lives and
// records every event Qt and the kit send, in order, with what the reader
// would read of the object at that moment. One probe at a time.
//
//   AccessibilityProbe heard;
//   QTest::keyClick(entry, Qt::Key_Return);
//   QTRY_COMPARE(QApplication::focusWidget(), button);
//   QCOMPARE(heard.focusNames(), QStringList{"Set up two-step verification"});

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace ruvo::test {

class AccessibilityProbe {
public:
    struct Heard {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString name;  // the object's accessible name then
        QString value; // a value change's new value, else the object's value then
    };

    AccessibilityProbe();
    ~AccessibilityProbe();
    AccessibilityProbe(const AccessibilityProbe &) = delete;
    AccessibilityProbe &operator=(const AccessibilityProbe &) = delete;

    const QList<Heard> &heard() const { return _heard; }
    void clear() { _heard.clear(); }
    // The names of the objects that were said to take the focus, in order.
    QStringList focusNames() const;
    // The values a value change of `object` announced, in order.
    QStringList valueChanges(const QObject *object) const;

private:
    static void record(QAccessibleEvent *event);
    QList<Heard> _heard;
};

} // namespace ruvo::test
