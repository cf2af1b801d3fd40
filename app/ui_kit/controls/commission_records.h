#pragma once

// The commission records list of the invite page: a progress indicator while the first page
// loads, the empty state when nothing came back, else the rows followed, while more pages
// exist, by a footer that loads the next one (or shows progress while it loads).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

#include "panel_api/invite/invite_state.h"

namespace vusk::ui {

enum class CommissionSectionBody { progress, empty, rows };
enum class CommissionSectionFooter { none, loadMoreButton, progress };
struct CommissionSectionLayout {
  CommissionSectionBody body = CommissionSectionBody::progress;
  CommissionSectionFooter footer = CommissionSectionFooter::none;
  bool operator==(const CommissionSectionLayout&) const = default;
};
CommissionSectionLayout commissionRecordsLayout(const panel_api::InviteState& state);

// The section's view-model: the layout of the holder's current state and its rows; the
// account screen builds each row's view from the row maps, the button asks for the next page.
class CommissionRecordsSection : public QObject {
  Q_OBJECT
  // The view of the same name is the QML file; the model is known to QML by this name.
  QML_NAMED_ELEMENT(CommissionRecordsModel)
  QML_UNCREATABLE("made by the invite page")
  // "progress", "empty" or "rows".
  Q_PROPERTY(QString body READ body NOTIFY changed)
  // "none", "loadMore" or "progress".
  Q_PROPERTY(QString footer READ footer NOTIFY changed)
  // {"id", "tradeNo", "amount", "status", "createdAt"} per record, in list order.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(QString loadMoreText READ loadMoreText CONSTANT)

 public:
  // `loadMore`: the holder's next-page request (loadMoreCommissionRecords).
  explicit CommissionRecordsSection(std::function<void()> loadMore, QObject* parent = nullptr);

  void setState(const panel_api::InviteState& state);
  const CommissionSectionLayout& layout() const { return layout_; }
  QString body() const;
  QString footer() const;
  QVariantList rows() const { return rows_; }
  QString emptyText() const;
  QString loadMoreText() const;

  Q_INVOKABLE void loadMore();

 signals:
  void changed();

 private:
  std::function<void()> loadMore_;
  CommissionSectionLayout layout_;
  QVariantList rows_;
};

}  // namespace vusk::ui
