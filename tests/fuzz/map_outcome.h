#pragma once
// How a map reply reader ended, as one comparable text: every record's
// fields, or the failure's type and text. The streaming reader and the tree
// reader must end with the same text for the same reply.

#include "core/errors.h"
#include "models/models.h"

#include <QStringList>
#include <functional>

namespace ruvo::test {

inline QString mapOutcome(const std::function<QList<MapTag>()> &read)
{
    try {
        QStringList records;
        for (const MapTag &t : read()) {
            records << QStringList{t.id, t.name, t.epcid, t.state.value_or(QStringLiteral("<none>")),
                                   QString::number(t.lat, 'g', 17), QString::number(t.lon, 'g', 17),
                                   t.lastSeenAt ? t.lastSeenAt->toString(Qt::ISODateWithMs)
                                                : QStringLiteral("<none>")}
                           .join(u'|');
        }
        return QStringLiteral("records: ") + records.join(QStringLiteral(" ; "));
    } catch (const FormatError &e) {
        return QStringLiteral("FormatError: ") + e.text();
    } catch (const TypeError &e) {
        return QStringLiteral("TypeError: ") + e.text();
    } catch (const RuvoError &e) {
        return QStringLiteral("RuvoError: ") + e.text();
    }
}

} // namespace ruvo::test
