#pragma once
// The two read-only references of the catalog: the six tag types a template
// can declare, each with the number of the selected organisation's
// templates of that type ("/catalog/types"), and the ten lifecycle states
// of a tag in the colours the tag screens give them ("/catalog/states").

#include "widgets/screen_kit.h"

#include <QHash>

namespace ruvo {

namespace ui {
class StatusBadge;
}

struct ReferenceInfo {
    QString code;
    QString description;
};

class TagTypesScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kLimit = 500;

    explicit TagTypesScreen(QWidget *parent = nullptr);

    static const QList<ReferenceInfo> &_types();
    // Templates per type code of the last load (codes outside the six too).
    const QHash<QString, int> &counts() const { return _counts; }
    bool loading() const { return _templates.loading(); }

private:
    void _load();
    void _refresh();

    ui::Loader<QList<TagTemplate>> _templates{this, [this] { _refresh(); }};
    QHash<QString, int> _counts;
    QHash<QString, ui::StatusBadge *> _badges;
};

class TagStatesScreen : public ui::Screen {
    Q_OBJECT
public:
    explicit TagStatesScreen(QWidget *parent = nullptr);

    static const QList<ReferenceInfo> &_states();
};

} // namespace ruvo
