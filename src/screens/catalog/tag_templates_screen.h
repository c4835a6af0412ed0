#pragma once
// The tag templates of the selected organisation ("/catalog/templates") as
// a grid of cards, pulled past the top to reload: created and edited in the
// template dialog, deleted one at a time or as a selection. A list screen
// of the kit in its card-grid presentation.

#include "widgets/list_screen.h"

namespace ruvo {

class TagTemplatesScreen : public ui::ListScreen<TagTemplate> {
    Q_OBJECT
public:
    static constexpr int kLimit = 200;

    explicit TagTemplatesScreen(QWidget *parent = nullptr);

    // "No thresholds", or "2.0 … 8.0 °C" with "—" for a missing end.
    static QString _thresholds(const TagTemplate &tagTemplate);
    static ui::CardSpec _card(const TagTemplate &tagTemplate);
};

} // namespace ruvo
