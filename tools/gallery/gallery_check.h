#pragma once

// The gallery's layout check: once a shot is drawn, the shown item tree and its picture are
// walked for what a user would meet as a fault:
//   reach     an interactive item (button, field, switch, an item with a click handler) whose
//             centre lies outside the window, or where a click at its centre or halfway from
//             there to either side would reach another item (one on top of it, a stray click
//             area over part of it, a smaller handler inside a button);
//   taker     a click area over (nearly) the whole window, above what the page shows, that is
//             no layer: an open pop-up, a dialog, sheet, drawer or overlay, or an item that
//             declares `property bool scrim: true`;
//   cut       a text that is elided, or cut off by a clipping parent or by the window's edge
//             (a text that declares `property bool mayElide: true` may elide; the clip of
//             an item that declares `property bool cutCopy: true`, one of several clipped
//             copies that together draw a content whole, does not cut);
//   contrast  a text whose colour, against the pixels behind it in the picture, reaches less
//             than 4.5:1 (3:1 for large text, 24 px or, bold, 18.66 px, at the size it is
//             drawn; and for icon glyphs); a text whose box shows nothing of it (an opaque
//             item lies over it); a spinner (or an item declaring `property bool graphic:
//             true`) whose strokes reach less than 3:1;
//   size      a text drawn under 10 px (a text fitted to its box shrinks, a scale shrinks);
//   face      a text whose glyphs come from two families (icon and emoji faces aside);
//   actions   a layer with a button (or a click area drawn as one) not wholly inside the
//             window as the layer opens, its scrolled body's included (a list's rows aside);
//   overlap   sibling items whose controls' boxes (each as far as it is in sight) meet, one
//             not wholly inside the other (a clear button in its field, a catcher under a
//             row's button lie inside on purpose, a floating button over a list's rows over
//             them); a layer or the toasts over a page is no sibling of it;
//   edge      a text of a page's or a layer's scrolled body (a list's rows aside) not shown
//             whole as the body first shows, where a layout a user would expect shows it: the
//             body nearly fits above a pinned action (it scrolls less than a quarter of its
//             viewport further, a dialog's buttons or a confirm bar right under it) and its
//             viewport's edge cuts a text the viewport could hold, which pinned beside the
//             action or given a little more room would show whole; or the body is starved (its
//             viewport has less than half the height of its page or layer) and shows fewer than
//             three lines (all, when it has fewer) of the first text it does not show whole: given
//             room before the parts around it, a body shows more than a line or none.
// What a scroller holds is otherwise judged against the scroller's own viewport (it may scroll
// out of sight), and what a layer covers is left out (it is meant to be out of reach); what a
// page-wide taker that is no layer covers is judged as if it were not there.

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

class QQuickWindow;

namespace vusk::gallery {

struct Finding {
  QString kind;    // reach, taker, cut, contrast, size, face, actions, overlap, edge
  QString item;    // the item, by its types, name and text
  QString detail;  // what is wrong, with the measure
  bool operator==(const Finding&) const = default;
};

// Every finding of the window as drawn in `picture` (the window's grab), each item once.
std::vector<Finding> checkWindow(QQuickWindow& window, const QImage& picture);

// WCAG's contrast ratio of two opaque colours (1 to 21).
double contrastRatio(QRgb a, QRgb b);

// A finding's line in findings.txt and its key in an allow-list: the fields split by tabs,
//   kind  page@state  lang  size  skin  theme  item
QString findingKey(const Finding& f, const QString& page, const QString& state, const QString& lang,
                   const QString& size, const QString& skin, const QString& theme);

// The allow-lists' entries: one a line, the key's seven fields (each the field's text or a
// shell pattern over it) and, after another tab, the reason; blank lines and lines starting
// with '#' are skipped. A line of fewer than seven fields is named in `errors`. Each entry is
// known by where it stands, "SOURCE:LINE", and remembers whether it named a key: a line that
// names nothing in a whole run is stale (its finding was mended, or no page shows it any more).
class AllowList {
 public:
  void load(const QString& text, const QString& source, QStringList* errors);
  // Whether an entry names the key; every entry that does is marked as used.
  bool allows(const QString& key);
  int size() const { return int(entries_.size()); }
  // "SOURCE:LINE" of each entry that named a key, in the lists' order.
  QStringList used() const;
  // "SOURCE:LINE: the line" of each entry whose place `used` does not hold, in the lists' order.
  QStringList unusedOf(const QSet<QString>& used) const;

 private:
  struct Entry {
    QStringList fields;
    QString place;  // SOURCE:LINE
    QString line;
    bool used = false;
  };
  std::vector<Entry> entries_;
};

}  // namespace vusk::gallery
