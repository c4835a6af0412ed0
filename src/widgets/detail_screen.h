#pragma once
// The detail screen: one record by the ":id" of its location, loaded once
// when the screen is first shown. It does not follow a change of
// organisation. A record attached to the location (the row the user
// clicked) is shown at once; whether it is fetched again is the screen's
// choice.
//
//   class ReaderDetailScreen : public ui::DetailScreen<Reader> {
//   public:
//       ReaderDetailScreen(QString id, std::optional<Reader> attached)
//           : DetailScreen(std::move(id), std::move(attached), {
//                 .load = [](ApiClient api, QString org, QString id) { return api.getReader(org, id); },
//                 .refetchAttached = false})
//       {
//           ... build the page ...
//           _refresh();
//       }
//   protected:
//       void _refresh() override { ... record().value() ... }
//   };

#include "widgets/screen_kit.h"

#include <functional>
#include <optional>

namespace ruvo::ui {

template <typename T> struct DetailConfig {
    // The record's load, given the selected organisation and the id.
    std::function<QCoro::Task<T>(ApiClient, QString, QString)> load = {};
    // With an attached record: fetch it again (true) or show it as it came.
    bool refetchAttached = true;
    LoadRule rule = LoadRule::plain;
};

template <typename T> class DetailScreen : public Screen {
public:
    DetailScreen(QString id, std::optional<T> attached, DetailConfig<T> config, QWidget *parent = nullptr)
        : Screen(parent), _id(std::move(id)), _config(std::move(config)), _record(this, [this] { _refresh(); },
                                                                                 _config.rule)
    {
        tabInReadingOrder();
        // Not drawn here: the screen's own constructor ends with _refresh().
        if (attached)
            _record.setValue(std::move(*attached), _config.refetchAttached, false);
        const bool fetch = !_record.hasValue() || _config.refetchAttached;
        if (fetch)
            loadWhenShown([this] { _load(); });
    }

    const QString &id() const { return _id; }
    const Loader<T> &record() const { return _record; }

    // Loads the record (also "Retry").
    void _load()
    {
        auto load = _config.load;
        const QString id = _id;
        _record.start([load, id](ApiClient api, QString org) { return load(api, org, id); },
                      [this](T &value) { _loaded(value); });
    }

protected:
    // Redraws from record(): loading, error, or the record.
    virtual void _refresh() = 0;
    // After a successful load, before the redraw (start follow-up loads).
    virtual void _loaded(T &) {}
    // Shows a record the screen got otherwise (an edit's answer).
    void setRecord(T value) { _record.setValue(std::move(value)); }

private:
    QString _id;
    DetailConfig<T> _config;
    Loader<T> _record;
};

} // namespace ruvo::ui
