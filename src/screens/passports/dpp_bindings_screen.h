#pragma once
// The passport template bindings ("/admin/dpp/bindings"): the first 200
// tags of the selected organisation, each with a template drop-down
// ("— None —" first), a "Locked" box and "Apply", which sends that tag's
// binding at once; applies of different tags run side by side, each row
// with its own spinner. Rows start at "— None —", unlocked (the screen
// never reads the bindings the server holds), and every successful load
// clears the choices, locks and running marks. The search filters the
// tags held by name or EPC, without a request.
//
// Rows hold live controls, so they are widgets (ui::LiveRows), built only
// for the rows in view: all drop-downs share one list of the templates.

#include "widgets/screen_kit.h"

#include <QHash>
#include <QSet>
#include <vector>

class QLineEdit;
class QStandardItemModel;

namespace ruvo::ui {
class LiveRows;
}

namespace ruvo {

class DppBindingsScreen : public ui::Screen {
    Q_OBJECT
public:
    static constexpr int kTagLimit = 200;
    // The marker of "— None —" in a row's choice; never sent.
    static inline const QString kNone = QStringLiteral("__none__");

    struct Loaded {
        QList<Tag> tags;
        QList<PassportTemplate> templates;
    };

    explicit DppBindingsScreen(QWidget *parent = nullptr);

    void _load();
    // Shows a load's answer as a successful load does (also for the
    // benchmark of the first paint, which has no server to wait for).
    void present(Loaded loaded);
    // Sends the binding of one tag: its choice and its "Locked" box now.
    void _apply(const Tag &tag);
    // The tags shown under the search, in their order.
    QList<Tag> _filtered() const;

    const ui::Loader<Loaded> &loaded() const { return _loaded; }
    // A tag's choice (a template id or kNone), locked mark and running apply.
    QString choiceOf(const QString &tagId) const { return _choices.value(tagId, kNone); }
    bool lockedOf(const QString &tagId) const { return _locked.contains(tagId); }
    bool applyingOf(const QString &tagId) const;
    ui::LiveRows *rows() const { return _rows; }

protected:
    void actionStateChanged() override;

private:
    void _refresh();
    void _setSearch(const QString &text);
    void _filter();
    void _loadedNow();
    void _bindRow(QWidget *row, int at);

    ui::Loader<Loaded> _loaded;
    QHash<QString, QString> _choices;
    QSet<QString> _locked;
    ui::BusyRows *_applying;
    QString _query;
    // Lower-cased search keys of the tags held, and the tags shown (their
    // places in the tags held).
    QStringList _names, _epcs;
    std::vector<int> _shown;
    // "— None —" and the templates, shared by every row's drop-down.
    QStandardItemModel *_choiceModel;
    QHash<QString, int> _choiceRow;

    ui::TextLabel *_count;
    QLineEdit *_search;
    ui::ContentStack *_body;
    ui::LiveRows *_rows;
};

} // namespace ruvo
