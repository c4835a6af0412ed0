/*
 * Lays out a title and a fixed notice in a column, in place of a real screen.
 */
#include "screens/placeholder_screen.h"

#include "theme/app_theme.h"
#include "widgets/vision_widgets.h"

#include <QVBoxLayout>

namespace ruvo {

// The title is kept as well as shown, so title() can return it without reading the label.
PlaceholderScreen::PlaceholderScreen(const QString &title, QWidget *parent)
    : QWidget(parent), _title(title)
{
    setObjectName(QStringLiteral("placeholderScreen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new ui::TextLabel(title, type::headlineSmall(), Role::textStrong, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    column->addWidget(heading);
    column->addSpacing(8);
    column->addWidget(new ui::TextLabel(QStringLiteral("This screen comes with a later version."),
                                        type::bodyMedium(), Role::textSecondary, this));
    // The stretch takes up the spare height and holds both labels at the top.
    column->addStretch();
}

} // namespace ruvo
