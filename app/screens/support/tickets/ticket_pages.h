#pragma once

// The support tickets pages: the list of the user's tickets, the new-ticket form it opens as a
// bottom sheet, and one ticket's conversation it opens above itself. Their data comes from the
// panel's ticket holders; creating, replying and closing go through the panel's ticket service.
// The user centre opens the list with `new TicketsPageModel(deps)` and shows it in
// kTicketsPageUrl (property `model`; `backShown` and `backRequested` for a pushed page).

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/async_holder.h"
#include "foundation/state/state_container.h"
#include "models/panel_support.h"
#include "panel_api/user_centre/list_pages.h"
#include "screens/support/tickets/ticket_image_upload.h"
#include "screens/support/tickets/ticket_views.h"
#include "ui_kit/views/retrying_failure_view.h"

namespace vusk::ui {
class LoadFailedProbe;
}

namespace vusk::screens::support {

inline constexpr const char* kTicketsPageUrl = "qrc:/Vusk/Screens/Support/qml/TicketsPage.qml";

// What the ticket pages are built over; everything outlives the pages.
struct TicketPagesDeps {
  state::Container* container = nullptr;
  Clock* clock = nullptr;  // refresh turns and the upload's time limit
  QNetworkAccessManager* network = nullptr;
  TicketUploadConfig* upload = nullptr;  // the app's: &boardTicketUploadConfig()
  TicketImagePicker* picker = nullptr;   // null: nothing can be picked
  ui::LoadFailedProbe* probe = nullptr;  // null: no connectivity hint
};

// The picture part both forms share: pick, upload, report; one at a time.
class TicketImageAction {
 public:
  explicit TicketImageAction(TicketPagesDeps deps) : deps_(deps) {}
  bool canUpload() const;
  // The URL of the uploaded picture; none when nothing was picked, a run is going on or the
  // form went away. Failures are shown as toasts while `stillShown` answers true.
  QCoro::Task<std::optional<QString>> run(std::function<bool()> stillShown,
                                          std::function<void(bool)> setUploading);
  bool uploading() const { return uploading_; }

 private:
  TicketPagesDeps deps_;
  bool uploading_ = false;
};

class NewTicketSheetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
  Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY changed)
  Q_PROPERTY(QStringList pictures READ pictures NOTIFY changed)
  Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
  Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
  Q_PROPERTY(bool canUpload READ canUpload CONSTANT)
  // The form's labels by catalogue key.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  // `onCreated` runs after the panel accepted a ticket.
  NewTicketSheetModel(TicketPagesDeps deps, std::function<void()> onCreated,
                      QObject* parent = nullptr);
  ~NewTicketSheetModel() override;

  QString title() const { return title_; }
  void setTitle(const QString& t);
  QString description() const { return description_; }
  void setDescription(const QString& d);
  int priority() const { return priority_; }
  void setPriority(int p);
  QStringList pictures() const { return pictures_; }
  bool submitting() const { return submitting_; }
  bool uploading() const { return uploading_; }
  bool canUpload() const { return images_.canUpload(); }
  QVariantMap texts() const;
  // Adds an uploaded picture (the upload's result; the gallery's states).
  void addPicture(const QString& url);

  // The subject and the message with one image line per picture, as submitTicket sends them.
  std::pair<QString, QString> composedTicket() const;

  Q_INVOKABLE void submitTicket();
  Q_INVOKABLE void uploadTicketImage();
  Q_INVOKABLE void removePicture(int index);
  Q_INVOKABLE void close();
  QCoro::Task<void> submitTicketNow();
  QCoro::Task<void> uploadTicketImageNow();

 signals:
  void changed();
  void closeRequested();

 private:
  TicketPagesDeps deps_;
  std::function<void()> onCreated_;
  TicketImageAction images_;
  QString title_, description_;
  int priority_ = 1;
  QStringList pictures_;
  bool submitting_ = false;
  bool uploading_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A ticket's conversation over the panel layer's detail page logic.
class TicketConversationModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  // "loading", "failed" or "ticket".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(bool stale READ stale NOTIFY changed)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
  Q_PROPERTY(QObject* messages READ messages CONSTANT)
  Q_PROPERTY(bool hasMessages READ hasMessages NOTIFY changed)
  Q_PROPERTY(QString noMessagesText READ noMessagesText CONSTANT)
  Q_PROPERTY(bool closed READ closed NOTIFY changed)
  Q_PROPERTY(QString closedText READ closedText CONSTANT)
  Q_PROPERTY(QString replyText READ replyText WRITE setReplyText NOTIFY replyTextChanged)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
  Q_PROPERTY(bool canUpload READ canUpload CONSTANT)
  Q_PROPERTY(double refreshTurn READ refreshTurn NOTIFY refreshTurnChanged)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshTurnChanged)
  // The reply box's labels by catalogue key.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  TicketConversationModel(TicketPagesDeps deps, std::int64_t ticketId, QObject* parent = nullptr);
  ~TicketConversationModel() override;

  std::int64_t ticketId() const { return ticketId_; }
  QString title() const;
  QString content() const;
  bool stale() const;
  QObject* failure() const { return failure_.view(); }
  QVariantMap header() const { return header_; }
  QObject* messages() const { return messages_; }
  bool hasMessages() const { return !messages_->rows().empty(); }
  QString noMessagesText() const;
  // Closed on this page, or by the panel's status.
  bool closed() const;
  QString closedText() const;
  QString replyText() const { return page_->replyText(); }
  void setReplyText(const QString& t) { page_->setReplyText(t); }
  bool sending() const { return page_->sending(); }
  bool uploading() const { return uploading_; }
  bool canUpload() const { return images_.canUpload(); }
  double refreshTurn() const { return page_->refreshPulse(); }
  bool refreshing() const { return refreshing_; }
  QVariantMap texts() const;
  panel_api::TicketDetailPageModel& page() { return *page_; }

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void sendTicketReply() { page_->sendReply(); }
  Q_INVOKABLE void closeTicketFlow() { page_->closeTicket(); }
  Q_INVOKABLE void uploadReplyImage();
  QCoro::Task<void> refreshNow();
  QCoro::Task<void> uploadReplyImageNow();

 signals:
  void changed();
  void replyTextChanged();
  void refreshTurnChanged();
  // After the next frame the view scrolls the conversation to its end.
  void scrollToEndRequested();
  // The reply field's cursor goes to the end of its text.
  void cursorToEndRequested();

 private:
  void rebuild();

  TicketPagesDeps deps_;
  std::int64_t ticketId_;
  panel_api::TicketDetailPageModel* page_;
  ui::RetryingFailureView failure_;
  TicketImageAction images_;
  TicketMapList* messages_;
  state::AsyncValue<panel::TicketDetailModel> value_;
  std::optional<panel::TicketDetailModel> shown_;
  QVariantMap header_;
  bool uploading_ = false;
  bool refreshing_ = false;
  state::Subscription watch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The list of the user's tickets with its new-ticket sheet and the conversation above it.
class TicketsPageModel : public QObject {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refreshTicketList")
  Q_PROPERTY(QString title READ title CONSTANT)
  // "loading", "failed", "empty" or "list".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(bool stale READ stale NOTIFY changed)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
  Q_PROPERTY(QString emptyHint READ emptyHint CONSTANT)
  Q_PROPERTY(QString newTicketLabel READ newTicketLabel CONSTANT)
  Q_PROPERTY(double refreshTurn READ refreshTurn NOTIFY refreshTurnChanged)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshTurnChanged)
  // The open conversation (TicketConversationModel) and form (NewTicketSheetModel), or null.
  Q_PROPERTY(QObject* detail READ detail NOTIFY detailChanged)
  Q_PROPERTY(QObject* sheet READ sheet NOTIFY sheetChanged)
 public:
  explicit TicketsPageModel(TicketPagesDeps deps, QObject* parent = nullptr);
  ~TicketsPageModel() override;

  QString title() const;
  QString content() const;
  bool stale() const;
  QObject* failure() const { return failure_.view(); }
  QObject* rows() const { return rows_; }
  QString emptyTitle() const;
  QString emptyHint() const;
  QString newTicketLabel() const;
  double refreshTurn() const { return list_->refreshPulse(); }
  bool refreshing() const { return refreshing_; }
  QObject* detail() const { return detail_; }
  QObject* sheet() const { return sheet_; }
  const std::vector<panel::TicketModel>& tickets() const { return tickets_; }
  TicketConversationModel* detailModel() const { return detail_; }
  NewTicketSheetModel* sheetModel() const { return sheet_; }

  Q_INVOKABLE void refreshTicketList();
  QCoro::Task<void> refreshNow();
  // Opens the conversation of the ticket at `row`; closing it reloads the list.
  Q_INVOKABLE void openTicketDetail(int row);
  Q_INVOKABLE void closeTicketDetail();
  Q_INVOKABLE void openNewTicketSheet();
  Q_INVOKABLE void closeNewTicketSheet();

 signals:
  void changed();
  void refreshTurnChanged();
  void detailChanged();
  void sheetChanged();

 private:
  void rebuild();

  TicketPagesDeps deps_;
  ui::RetryingFailureView failure_;
  panel_api::ListPageModel* list_;
  TicketMapList* rows_;
  state::AsyncValue<std::vector<panel::TicketModel>> value_;
  std::vector<panel::TicketModel> tickets_;
  QPointer<TicketConversationModel> detail_;
  QPointer<NewTicketSheetModel> sheet_;
  bool refreshing_ = false;
  state::Subscription watch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::support
