#pragma once
// Typing any text as a keyboard does, one key event per character.
// QTest::keyClicks passes each character through Latin-1, so a figure
// space or an ideographic space would arrive as nothing: here a character
// outside ASCII goes as a key event carrying its own text, as a keyboard
// layout that has it sends it. A line break goes as the Return key
// (QTest has no key for it).

#include <QString>
#include <QTest>
#include <QWidget>

namespace ruvo::test {

inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace ruvo::test
