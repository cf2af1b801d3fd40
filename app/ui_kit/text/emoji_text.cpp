#include "ui_kit/text/emoji_text.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLine>
#include <cmath>
#include <vector>

#include "ui_kit/text/emoji_runs.h"

namespace vusk::ui {

namespace {

constexpr qreal kUnboundedWidth = 1e6;
const QString kEllipsis = QStringLiteral("\u2026");

using Formats = QList<QTextLayout::FormatRange>;

// What is laid out: the text with every emoji run in the emoji family. The emoji presentation
// selector U+FE0F is left out of the emoji runs: the emoji font has no glyph of its own for it,
// so the shaper would take it from another font and break the sequence (a keycap or a flag of
// the joiner kind) into pieces; inside the emoji family it changes nothing else.
struct Shown {
  QString text;
  Formats formats;
};

Shown shownText(const QString& source) {
  Shown shown;
  shown.text.reserve(source.size());
  for (const EmojiRunSpan& span : splitEmojiRunSpans(source)) {
    const QStringView piece = QStringView(source).mid(span.start, span.length);
    if (!span.emoji) {
      shown.text += piece;
      continue;
    }
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(shown.text.size());
    for (const QChar c : piece)
      if (c != QChar(0xFE0F)) shown.text += c;
    range.length = static_cast<int>(shown.text.size()) - range.start;
    range.format.setFontFamilies({QString::fromLatin1(kEmojiFontFamily)});
    shown.formats.push_back(range);
  }
  return shown;
}

// The formats of [from, to) of the text, moved to start at 0.
Formats sliceFormats(const Formats& formats, qsizetype from, qsizetype to) {
  Formats out;
  for (const QTextLayout::FormatRange& f : formats) {
    const qsizetype start = std::max<qsizetype>(f.start, from);
    const qsizetype end = std::min<qsizetype>(f.start + f.length, to);
    if (start >= end) continue;
    QTextLayout::FormatRange r = f;
    r.start = static_cast<int>(start - from);
    r.length = static_cast<int>(end - start);
    out.push_back(r);
  }
  return out;
}

struct Laid {
  std::unique_ptr<QTextLayout> layout;
  int lines = 0;
  qreal height = 0;
  qreal naturalWidth = 0;
  bool more = false;  // text left over after the last line laid out
  qsizetype lastLineStart = 0;
};

// Lays the text out at `width` (unbounded when not positive), at most `maxLines` lines (all
// when 0).
Laid layOut(const Shown& shown, const QFont& font, qreal width, int maxLines) {
  Laid laid;
  laid.layout = std::make_unique<QTextLayout>(shown.text, font);
  laid.layout->setFormats(shown.formats);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  laid.layout->setTextOption(option);
  laid.layout->setCacheEnabled(true);

  laid.layout->beginLayout();
  for (;;) {
    QTextLine line = laid.layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width > 0 ? width : kUnboundedWidth);
    line.setPosition(QPointF(0, laid.height));
    laid.height += line.height();
    laid.naturalWidth = std::max(laid.naturalWidth, line.naturalTextWidth());
    laid.lastLineStart = line.textStart();
    ++laid.lines;
    if (maxLines > 0 && laid.lines == maxLines) {
      laid.more = line.textStart() + line.textLength() < shown.text.size();
      break;
    }
  }
  laid.layout->endLayout();
  return laid;
}

// The text from `from` up to `cut`, white space at its end dropped, and an ellipsis.
Shown cutWithEllipsis(const Shown& shown, qsizetype from, qsizetype cut) {
  qsizetype end = cut;
  while (end > from && shown.text[end - 1].isSpace()) --end;
  return Shown{shown.text.mid(from, end - from) + kEllipsis,
               sliceFormats(shown.formats, from, end)};
}

// The text cut after the longest start of its last line (on a character boundary) that fits
// the width with an ellipsis after it.
Shown elided(const Shown& shown, qsizetype lastLineStart, const QFont& font, qreal width) {
  std::vector<qsizetype> cuts;  // boundaries after the last line's start, ascending
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, shown.text);
  finder.setPosition(lastLineStart);
  for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary()) cuts.push_back(b);
  const auto fits = [&](qsizetype cut) {
    return layOut(cutWithEllipsis(shown, lastLineStart, cut), font, 0, 1).naturalWidth <= width;
  };
  qsizetype lo = 0;
  qsizetype hi = static_cast<qsizetype>(cuts.size());  // cuts[0..lo) known to fit
  while (lo < hi) {
    const qsizetype mid = (lo + hi) / 2;
    if (fits(cuts[static_cast<std::size_t>(mid)])) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  const qsizetype keep = lo == 0 ? lastLineStart : cuts[static_cast<std::size_t>(lo - 1)];
  return cutWithEllipsis(shown, 0, keep);
}

}  // namespace

EmojiText::EmojiText(QQuickItem* parent) : vusk::PaintedTextureItem(parent) {
  registerEmojiFont();
  setAntialiasing(true);
  relayout();
}

EmojiText::~EmojiText() = default;

void EmojiText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  relayout();
  emit textChanged();
}

void EmojiText::setFont(const QFont& font) {
  if (font == font_) return;
  font_ = font;
  relayout();
  emit fontChanged();
}

void EmojiText::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
  emit colorChanged();
}

void EmojiText::setMaximumLineCount(int count) {
  count = std::max(count, 0);
  if (count == maximumLineCount_) return;
  maximumLineCount_ = count;
  relayout();
  emit maximumLineCountChanged();
}

void EmojiText::setOverflow(Overflow overflow) {
  if (overflow == overflow_) return;
  overflow_ = overflow;
  relayout();
  emit overflowChanged();
}

void EmojiText::setTextScale(qreal scale) {
  if (!(scale > 0) || qFuzzyCompare(scale, textScale_)) return;
  textScale_ = scale;
  relayout();
  emit textScaleChanged();
}

void EmojiText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  vusk::PaintedTextureItem::geometryChange(newGeometry, oldGeometry);
  if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) relayout();
}

QFont EmojiText::scaledFont() const {
  QFont f = font_;
  if (textScale_ != 1.0) {
    if (f.pointSizeF() > 0) {
      f.setPointSizeF(f.pointSizeF() * textScale_);
    } else if (f.pixelSize() > 0) {
      f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * textScale_))));
    }
  }
  return f;
}

void EmojiText::relayout() {
  const QFont f = scaledFont();
  const Shown shown = shownText(text_);
  // The natural size: the text on as few lines as its own line breaks allow.
  const Laid natural = layOut(shown, f, 0, maximumLineCount_);
  setImplicitWidth(std::ceil(natural.naturalWidth));

  const qreal w = width() > 0 ? width() : 0;
  Laid laid = layOut(shown, f, w, maximumLineCount_);
  const bool truncated = laid.more;
  if (laid.more && overflow_ == Overflow::Ellipsis && w > 0)
    laid = layOut(elided(shown, laid.lastLineStart, f, w), f, w, maximumLineCount_);
  layout_ = std::move(laid.layout);
  const bool changed = lineCount_ != laid.lines || truncated_ != truncated;
  lineCount_ = laid.lines;
  truncated_ = truncated;
  setImplicitHeight(std::ceil(laid.height));
  update();
  if (changed) emit layoutChanged();
}

void EmojiText::paint(QPainter* painter) {
  if (!layout_) return;
  painter->setPen(color_);
  painter->setClipRect(QRectF(0, 0, width(), height()));
  layout_->draw(painter, QPointF(0, 0));
}

}  // namespace vusk::ui
