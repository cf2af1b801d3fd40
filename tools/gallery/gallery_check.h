#pragma once

// The gallery's layout check: once a shot is drawn, the shown item tree and its picture are
// walked for what a user would meet as a fault:
//   reach     an interactive item (button, field, switch, an item with a click handler) whose
//             centre lies outside the window, or whose centre a click would not reach because
//             another item lies on top of it;
//   cut       a text that is elided, or cut off by a clipping parent or by the window's edge
//             (a text that declares `property bool mayElide: true` may elide; the clip of
//             an item that declares `property bool cutCopy: true`, one of several clipped
//             copies that together draw a content whole, does not cut);
//   contrast  a text whose colour, against the pixels behind it in the picture, reaches less
//             than 4.5:1 (3:1 for large or bold text and for icon glyphs);
//   actions   a dialog or sheet with a button not wholly inside the window.
// What a scroller holds is judged against the scroller's own viewport (it may scroll out of
// sight), and what a modal pop-up covers is left out (it is meant to be out of reach).

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

class QQuickWindow;

namespace vusk::gallery {

struct Finding {
  QString kind;    // reach, cut, contrast, actions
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
// with '#' are skipped. A line of fewer than seven fields is named in `errors`.
class AllowList {
 public:
  void load(const QString& text, const QString& source, QStringList* errors);
  bool allows(const QString& key) const;
  int size() const { return int(entries_.size()); }

 private:
  std::vector<QStringList> entries_;
};

}  // namespace vusk::gallery
