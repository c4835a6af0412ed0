#pragma once
// The looks that carry a meaning, one table each, shared by every screen
// that shows them: the colour of a tag lifecycle state, the reader online
// badge, and the status words of the administration screens. Status words
// show upper-cased in a StatusBadge in the colour of their meaning:
//
//   const ui::StatusLook look = ui::licenceStatusLook(record.value("status", Json()));
//   badge->setLabel(look.label);
//   badge->setColor(look.tint);
//
// Colours that follow the palette (the muted and secondary states) are
// given as a Tint of their role, so a theme change repaints them.

#include "core/json.h"
#include "models/models.h"
#include "widgets/icons.h"
#include "widgets/record_list.h"

#include <QColor>
#include <QString>
#include <optional>

namespace ruvo::ui {

// ---- what a colour means ----

enum class Meaning {
    positive, // green 0xFF4ADE80: active, enabled, healthy, completed, online, 2xx
    negative, // red 0xFFF87171: failed, revoked, expired, 5xx
    caution,  // orange 0xFFFB923C: trial, pending (requests), 4xx
    running,  // blue 0xFF60A5FA: running or pending commands
    accent,   // the accent 0xFF34A1DD: default records, tag types
    muted,    // the palette's muted text: ended, inactive, unknown
};
Tint meaningTint(Meaning meaning);

// A status word as a badge shows it.
struct StatusLook {
    QString label; // upper-cased
    Tint tint;
};

// ---- tag lifecycle states ----

// The colour of a lifecycle state in the palette in force (read it at
// paint time). Exact and case-sensitive: "logging" is not "LOGGING".
// LOGGING, ARMED, READY green; ALERT, INVALID red; FINISHED blue; NEW the
// accent; SLEEP, STANDBY, BAP_MODE textSecondary; anything else, and no
// state, textMuted.
QColor stateColor(const std::optional<QString> &state);
// The same as a tint: the grey states by their role, so a chip or badge
// follows a theme change without being told.
Tint stateTint(const std::optional<QString> &state);

// ---- readers ----

// "ONLINE" in green while the reader is online, else "OFFLINE" muted.
StatusLook onlineLook(const Reader &reader);

// ---- the administration screens ----

// A flag as two words: `on` in green, `off` muted (ACTIVE / INACTIVE,
// ENABLED / DISABLED, ACTIVE / ENDED, ENROLLED / NOT ENROLLED).
StatusLook flagLook(bool on, const QString &onLabel, const QString &offLabel);
// A sign-in outcome: "OK" green, "FAILED" red.
StatusLook outcomeLook(bool success);
// A licence status (any letter case): active green, trial orange, revoked
// and expired red, anything else muted; none or empty shows "—".
StatusLook licenceStatusLook(const Json &status);
// A licence request status: none shows "PENDING"; every status orange.
StatusLook licenceRequestStatusLook(const Json &status);
// A reader command status (any letter case): COMPLETED green, FAILED and
// TIMEOUT red, RUNNING and PENDING blue, anything else muted; none shows
// "UNKNOWN".
StatusLook commandStatusLook(const Json &status);
// An HTTP status code: 2xx green, 4xx orange, 500 and above red, anything
// else (1xx, 3xx) muted.
Tint httpStatusTint(int status);
// A status as a row's badge cell, as wide as its label (plus `padding`).
Cell badgeCell(const StatusLook &look, int padding = 0);
// The monospace face of a key in a row (a licence key): 13 px, weight 600.
// Made once: rows are described on every paint.
const QFont &keyFont();
// The "DEFAULT" badge of a default record (a SKU, a party, a template, a
// category), in the accent, as wide as its label (plus `padding`).
Cell defaultBadgeCell(int padding = 0);
// The text of a permission mask however the server sends it: a number by
// its integer part, a text read as a decimal whole number (anything else is
// 0); 15 or more "FULL", 14 "WRITE", else the letters of the set bits (R, C,
// U, D) or "—". A mask below 0 is no mask: "—". Tokens and role grants
// show masks alike.
QString _permissionLabel(const Json &value);

} // namespace ruvo::ui
