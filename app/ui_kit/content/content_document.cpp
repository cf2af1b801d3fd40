#include "ui_kit/content/content_document.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

#include "foundation/started_task.h"
#include "panel_content/notice_body.h"
#include "panel_content/notice_images.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

namespace {

// Builds the text without ever loading anything: every resource it asks for is refused (and
// noted), so neither a local file nor a packaged one nor a web address is read while parsing
// or laying it out.
class RefusingDocument final : public QTextDocument {
 public:
  explicit RefusingDocument(QList<QUrl>& refused) : refused_(refused) {}

 protected:
  QVariant loadResource(int, const QUrl& name) override {
    refused_.append(name);
    return {};
  }

 private:
  QList<QUrl>& refused_;
};

// A pale fill turned into a dark one of its hue, a little lighter than the sheet the more it
// stood out on white; a fill no lighter than mid-grey is kept.
QRgb darkFill(QRgb fill, QRgb sheet) {
  Hsl h = toHsl(fill);
  if (h.lightness <= 0.5) return fill;
  h.lightness = std::min(0.4, toHsl(sheet).lightness + 0.06 + (1 - h.lightness) * 0.5);
  h.saturation = std::min(h.saturation, 0.5);
  return fromHsl(h);
}

QBrush darkBrush(const QBrush& brush, QRgb sheet) {
  if (brush.style() == Qt::NoBrush) return brush;
  QBrush next = brush;
  next.setColor(QColor::fromRgba(darkFill(brush.color().rgba(), opaqueOver(sheet, kWhite))));
  return next;
}

// The fill under a position: its span's, else its block's, else its table cell's, else the sheet.
QRgb fillUnder(const QTextCharFormat& span, const QTextBlock& block, QRgb sheet) {
  if (span.background().style() != Qt::NoBrush) return span.background().color().rgba();
  if (block.blockFormat().background().style() != Qt::NoBrush)
    return block.blockFormat().background().color().rgba();
  QTextCursor at(block);
  if (QTextTable* table = at.currentTable()) {
    const QTextCharFormat cell = table->cellAt(at).format();
    if (cell.background().style() != Qt::NoBrush) return cell.background().color().rgba();
  }
  return sheet;
}

void darkenCells(QTextFrame* frame, QRgb sheet) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat tf = table->format();
      tf.setBorderBrush(darkBrush(tf.borderBrush(), sheet));
      table->setFormat(tf);
      for (int r = 0; r < table->rows(); ++r)
        for (int c = 0; c < table->columns(); ++c) {
          QTextTableCell cell = table->cellAt(r, c);
          if (cell.row() != r || cell.column() != c) continue;  // spanned
          QTextTableCellFormat f = cell.format().toTableCellFormat();
          f.setBackground(darkBrush(f.background(), sheet));
          f.setLeftBorderBrush(darkBrush(f.leftBorderBrush(), sheet));
          f.setRightBorderBrush(darkBrush(f.rightBorderBrush(), sheet));
          f.setTopBorderBrush(darkBrush(f.topBorderBrush(), sheet));
          f.setBottomBorderBrush(darkBrush(f.bottomBorderBrush(), sheet));
          cell.setFormat(f);
        }
    }
    darkenCells(child, sheet);
  }
}

void setLineHeight(QTextBlockFormat& f, double factor) {
  f.setLineHeight(factor * 100, QTextBlockFormat::ProportionalHeight);
}

bool isCodeBlock(const QTextBlockFormat& f) {
  return f.hasProperty(QTextFormat::BlockCodeFence) ||
         f.hasProperty(QTextFormat::BlockCodeLanguage) || f.nonBreakableLines();
}

// The fragment's format with the role's format laid over it; the markdown reader's relative
// heading sizes give way to the style sheet's own.
QTextCharFormat over(QTextCharFormat base, const QTextCharFormat& role) {
  base.clearProperty(QTextFormat::FontSizeAdjustment);
  base.merge(role);
  return base;
}

void styleTables(QTextFrame* frame, const content::NoticeMarkdownStyleSheet& s) {
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) {
      QTextTableFormat f = table->format();
      f.setBorder(1);
      f.setBorderBrush(s.tableBorder);
      f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      f.setBorderCollapse(true);
      f.setCellPadding(s.tableCellPadding);
      f.setCellSpacing(0);
      table->setFormat(f);
      // The first row is the head.
      for (int col = 0; col < table->columns(); ++col) {
        QTextTableCell cell = table->cellAt(0, col);
        QTextCursor c = cell.firstCursorPosition();
        c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        c.mergeCharFormat(s.tableHead);
      }
    }
    styleTables(child, s);
  }
}

}  // namespace

void suitDarkSheet(QTextDocument& document, QRgb sheet) {
  sheet = opaqueOver(sheet, kWhite);
  darkenCells(document.rootFrame(), sheet);
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    QTextBlockFormat bf = b.blockFormat();
    if (bf.background().style() != Qt::NoBrush) {
      bf.setBackground(darkBrush(bf.background(), sheet));
      QTextCursor(b).setBlockFormat(bf);
    }
    // The spans' changes, gathered first: a format set while walking would split the run.
    struct Span {
      int from;
      int length;
      QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      QTextCharFormat cf = f.charFormat();
      if (cf.isImageFormat()) continue;
      bool changed = false;
      if (cf.background().style() != Qt::NoBrush) {
        cf.setBackground(darkBrush(cf.background(), sheet));
        changed = true;
      }
      if (cf.foreground().style() != Qt::NoBrush) {
        const QRgb under = opaqueOver(fillUnder(cf, b, sheet), sheet);
        const QRgb ink = cf.foreground().color().rgba();
        if (contrastRatio(opaqueOver(ink, under), under) < 4.5) {
          QBrush lit = cf.foreground();
          lit.setColor(QColor::fromRgba(lightenForContrast(ink, 4.5, under)));
          cf.setForeground(lit);
          changed = true;
        }
      }
      if (changed) spans.push_back({f.position(), f.length(), cf});
    }
    for (const Span& span : spans) {
      QTextCursor c(&document);
      c.setPosition(span.from);
      c.setPosition(span.from + span.length, QTextCursor::KeepAnchor);
      c.setCharFormat(span.format);
    }
  }
}

void applyMarkdownStyleSheet(QTextDocument& document, const content::NoticeMarkdownStyleSheet& s) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat bf = block.blockFormat();
    QTextCharFormat role = s.paragraph;
    const int heading = bf.headingLevel();
    if (heading >= 1 && heading <= 6) {
      role = s.headings[heading - 1];
      setLineHeight(bf, s.headingLineHeight);
    } else if (isCodeBlock(bf)) {
      role = s.codeBlock;
      bf.setBackground(s.codeBlockBackground);
      bf.setLeftMargin(bf.leftMargin() + s.codeBlockPadding);
      bf.setRightMargin(s.codeBlockPadding);
    } else if (bf.hasProperty(QTextFormat::BlockQuoteLevel) &&
               bf.intProperty(QTextFormat::BlockQuoteLevel) > 0) {
      role = s.blockQuote;
      setLineHeight(bf, s.blockQuoteLineHeight);
      bf.setLeftMargin(s.blockQuoteIndent);
      bf.setTopMargin(bf.topMargin() + s.blockQuoteVerticalPadding);
      bf.setBottomMargin(bf.bottomMargin() + s.blockQuoteVerticalPadding);
    } else if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
      bf.setProperty(QTextFormat::BackgroundBrush, QBrush(s.ruleColour));
    } else {
      setLineHeight(bf, s.paragraphLineHeight);
    }
    QTextCursor cursor(block);
    cursor.setBlockFormat(bf);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat own = fragment.charFormat();
      if (own.isImageFormat()) continue;
      QTextCharFormat next = over(own, role);
      // Inline roles last, so that a link inside a heading still reads as a link.
      if (own.fontWeight() >= QFont::Bold && heading == 0) next.merge(s.strong);
      if (own.fontItalic()) next.merge(s.emphasis);
      if (own.fontStrikeOut()) next.merge(s.strikeThrough);
      if (own.fontFixedPitch() && !isCodeBlock(bf)) next.merge(s.inlineCode);
      if (own.isAnchor()) next.merge(s.link);
      QTextCursor c(&document);
      c.setPosition(fragment.position());
      c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(next);
    }
  }
  styleTables(document.rootFrame(), s);
}

ContentDocument::ContentDocument(QObject* parent) : QObject(parent) {
  connect(this, &ContentDocument::inputsChanged, this, &ContentDocument::schedule);
}

ContentDocument::~ContentDocument() { *alive_ = false; }

void ContentDocument::setDocument(QQuickTextDocument* d) {
  if (document_ == d) return;
  document_ = d;
  emit inputsChanged();
}
void ContentDocument::setText(const QString& t) {
  if (text_ == t) return;
  text_ = t;
  emit inputsChanged();
}
void ContentDocument::setMarkdown(bool on) {
  if (markdown_ == on) return;
  markdown_ = on;
  emit inputsChanged();
}
void ContentDocument::setAvailableWidth(double w) {
  if (qFuzzyCompare(availableWidth_ + 1, w + 1)) return;
  availableWidth_ = w;
  emit inputsChanged();
}
void ContentDocument::setTextColor(const QColor& c) {
  if (textColor_ == c) return;
  textColor_ = c;
  emit inputsChanged();
}
void ContentDocument::setAccentColor(const QColor& c) {
  if (accentColor_ == c) return;
  accentColor_ = c;
  emit inputsChanged();
}
void ContentDocument::setOutlineColor(const QColor& c) {
  if (outlineColor_ == c) return;
  outlineColor_ = c;
  emit inputsChanged();
}
void ContentDocument::setCodeSurfaceColor(const QColor& c) {
  if (codeSurfaceColor_ == c) return;
  codeSurfaceColor_ = c;
  emit inputsChanged();
}
void ContentDocument::setBodySize(double s) {
  if (qFuzzyCompare(bodySize_, s)) return;
  bodySize_ = s;
  emit inputsChanged();
}
void ContentDocument::setDarkSheet(const QColor& c) {
  if (darkSheet_ == c) return;
  darkSheet_ = c;
  emit inputsChanged();
}

content::NoticeImageCache& ContentDocument::cache() const {
  return cache_ ? *cache_ : content::noticeImageCache();
}

void ContentDocument::openLink(const QString& link) {
  emit linkTapped(link);
  if (linkHandler_) {
    linkHandler_(link);
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  startDetached(content::openNoticeLink(link, [alive] {
    const auto held = alive.lock();
    return held && *held;
  }));
}

void ContentDocument::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  // Several inputs change together when the view is set up: the text is built once for them.
  QMetaObject::invokeMethod(
      this,
      [this] {
        scheduled_ = false;
        render();
      },
      Qt::QueuedConnection);
}

void ContentDocument::fetch(const QUrl& url) {
  const QString name = url.toString();
  if (pending_.contains(name)) return;
  pending_.insert(name);
  std::weak_ptr<bool> alive = alive_;
  content::NoticeImageCache* from = &cache();
  startDetached([](ContentDocument* self, std::weak_ptr<bool> alive,
                   content::NoticeImageCache* from, QUrl url) -> QCoro::Task<void> {
    QCoro::Task<std::optional<QByteArray>> loading = from->image(url);
    const std::optional<QByteArray> bytes = co_await std::move(loading);
    const auto held = alive.lock();
    if (!held || !*held) co_return;
    const QString name = url.toString();
    self->pending_.remove(name);
    const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
    if (image.isNull())
      self->failed_.insert(name);
    else
      self->images_.insert(name, image);
    self->schedule();
  }(this, alive, from, url));
}

QStringList ContentDocument::imageNames() const {
  QStringList names;
  QTextDocument* doc = document_ ? document_->textDocument() : nullptr;
  if (!doc) return names;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        names.append(it.fragment().charFormat().toImageFormat().name());
  return names;
}

void ContentDocument::render() {
  QTextDocument* target = document_ ? document_->textDocument() : nullptr;
  if (!target) return;
  RefusingDocument building(refused_);
  building.setDefaultFont(target->defaultFont());
  content::NoticeTheme theme;
  theme.text = textColor_;
  theme.accent = accentColor_;
  theme.outline = outlineColor_;
  theme.codeSurface = codeSurfaceColor_;
  theme.codeText = textColor_;
  theme.bodySize = bodySize_;
  if (markdown_) {
    building.setMarkdown(text_,
                         QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                         QTextDocument::MarkdownNoHTML));
    applyMarkdownStyleSheet(building, content::noticeMarkdownStyleSheet(theme));
  } else {
    building.setDefaultStyleSheet(content::noticeHtmlStyleSheet(theme));
    building.setHtml(text_);
  }

  // Every picture the text names: shown when loaded, downloading, or left out.
  struct Picture {
    int position;
    int length;
    QString name;
  };
  std::vector<Picture> pictures;
  for (QTextBlock b = building.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        pictures.push_back({it.fragment().position(), it.fragment().length(),
                            it.fragment().charFormat().toImageFormat().name()});
  QHash<QString, QImage> shown;
  std::reverse(pictures.begin(), pictures.end());
  for (const Picture& p : pictures) {
    const QUrl url(p.name);
    bool show = false;
    if (content::isCacheableImageUrl(url) && !failed_.contains(p.name)) {
      if (!images_.contains(p.name)) {
        if (const std::optional<QByteArray> kept = cache().stored(url)) {
          const QImage image = QImage::fromData(*kept);
          if (image.isNull())
            failed_.insert(p.name);
          else
            images_.insert(p.name, image);
        } else {
          fetch(url);
        }
      }
      show = images_.contains(p.name);
    }
    QTextCursor c(&building);
    c.setPosition(p.position);
    c.setPosition(p.position + p.length, QTextCursor::KeepAnchor);
    if (!show) {
      c.removeSelectedText();
      continue;
    }
    const QImage image = content::noticeMarkdownImage(images_.value(p.name), availableWidth_);
    shown.insert(p.name, image);
    QTextImageFormat f = c.charFormat().toImageFormat();
    f.setName(p.name);
    f.setWidth(image.width());
    f.setHeight(image.height());
    c.setCharFormat(f);
    // Each picture on a line of its own, so that no text line takes its height.
    QTextCursor after(&building);
    after.setPosition(p.position + p.length);
    if (!after.atBlockEnd()) after.insertBlock();
    QTextCursor before(&building);
    before.setPosition(p.position);
    if (!before.atBlockStart()) before.insertBlock();
  }

  // A proportional line height would stretch a picture's line with it: lines with a picture
  // keep their natural height.
  for (QTextBlock b = building.begin(); b.isValid(); b = b.next()) {
    bool picture = false;
    for (auto it = b.begin(); !it.atEnd() && !picture; ++it)
      picture = it.fragment().charFormat().isImageFormat();
    if (!picture) continue;
    QTextBlockFormat f = b.blockFormat();
    f.setLineHeight(100, QTextBlockFormat::SingleHeight);
    QTextCursor(b).setBlockFormat(f);
  }

  if (darkSheet_.isValid()) suitDarkSheet(building, darkSheet_.rgba());

  target->clear();
  // Each picture is in place before the text that names it: the view's document never goes
  // looking for one.
  for (auto it = shown.cbegin(); it != shown.cend(); ++it)
    target->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
  QTextCursor(target).insertFragment(QTextDocumentFragment(&building));
  emit rendered();
}

}  // namespace vusk::ui
