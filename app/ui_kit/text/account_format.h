#pragma once

// The short texts the account screens and a few others share: money in a compact form, an
// e-mail cut to its first letters, and a local date-time to the minute.

#include <QDateTime>
#include <QRgb>
#include <QString>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

// "¥1.2k" from 1000 on (thousands, one decimal), else "¥12.34" (two decimals); not a number
// takes the second form.
QString formatMoneyCompact(double yuan);

// "abc***@x.io": the first three letters of the local part (one when it has fewer than three),
// "***" and the rest from the "@". Without an "@", or with it at position 0 or 1, unchanged.
QString maskEmailShort(const QString& email);

// "2026-01-05 09:30" in local time.
QString formatDateTimeMinutes(const QDateTime& time);

// The separator between two grouped-list tiles under a skin's grouped-list style (or none).
enum class GroupedListStyle { none, neutral, system };
struct DividerGeometry {
  double height = 1;
  double leftIndent = 56;
  double rightIndent = 16;
  bool operator==(const DividerGeometry&) const = default;
};
DividerGeometry groupedListDivider(GroupedListStyle style);

// The skin's grouped-list style: the system style for a skin with the system icon style, the
// neutral one for an icon-font skin, none otherwise.
GroupedListStyle groupedListStyleOf(const Skin& skin);
GroupedListStyle activeGroupedListStyle();

// The two grouped-list palettes (the system skin's and the neutral one's), kept by their
// builders: repeated calls with the same brightness and accent build nothing.
const SkinPalette& systemPaletteOf(bool dark);
const SkinPalette& neutralPaletteOf(bool dark);

// How a grouped-list tile and its separator are drawn under `style`: the separator's geometry
// and colour (without a style #FFF0F2F5 in light mode and the stock divider colour in dark
// mode; with one the palette's border colour), and the trailing chevron's colour and size
// (without a style: muted in dark mode, #FFBCC3CE in light mode, 20 pixels).
struct GroupedListLook {
  GroupedListStyle style = GroupedListStyle::none;
  DividerGeometry divider;
  QRgb dividerColor = 0;
  QRgb chevronColor = 0;
  int chevronSize = 20;
  bool operator==(const GroupedListLook&) const = default;
};
GroupedListLook groupedListLook(GroupedListStyle style, bool dark);

}  // namespace vusk::ui
