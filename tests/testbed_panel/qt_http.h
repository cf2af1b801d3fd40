#pragma once

// Client side of the stand-in tests: one request through QNetworkAccessManager, awaited with
// the project's task helper, with the answer collected into a plain record.

#include <qcoro/qcoronetworkreply.h>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <string>

#include "support/await.h"

namespace vusk::test {

struct HttpResult {
  int status = 0;
  QByteArray body;
  QMap<QByteArray, QByteArray> headers;  // names lower-cased
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorText;

  QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

inline QCoro::Task<HttpResult> sendTask(QNetworkAccessManager* nam, QNetworkRequest req,
                                        QByteArray verb, QByteArray body) {
  QNetworkReply* reply = nam->sendCustomRequest(req, verb, body);
  co_await reply;
  HttpResult r;
  r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->isOpen()) r.body = reply->readAll();
  for (const auto& pair : reply->rawHeaderPairs()) r.headers[pair.first.toLower()] = pair.second;
  r.error = reply->error();
  r.errorText = reply->errorString();
  reply->deleteLater();
  co_return r;
}

// A request with JSON accept header, optional Authorization, and for HTTPS the stand-in's CA
// trusted and `verifyName` as the name the certificate must carry.
inline QNetworkRequest makeRequest(const std::string& url, const std::string& auth = {},
                                   const std::string& caPem = {},
                                   const std::string& verifyName = {}) {
  QNetworkRequest req(QUrl(QString::fromStdString(url)));
  req.setRawHeader("Accept", "application/json");
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  if (!auth.empty()) req.setRawHeader("Authorization", QByteArray::fromStdString(auth));
  if (!caPem.empty()) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(caPem)));
    req.setSslConfiguration(conf);
  }
  if (!verifyName.empty()) req.setPeerVerifyName(QString::fromStdString(verifyName));
  return req;
}

inline HttpResult get(QNetworkAccessManager& nam, QNetworkRequest req) {
  return awaitTask(sendTask(&nam, std::move(req), "GET", {}));
}

inline HttpResult postJson(QNetworkAccessManager& nam, QNetworkRequest req,
                           const QJsonObject& body) {
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json; charset=utf-8");
  return awaitTask(
      sendTask(&nam, std::move(req), "POST", QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

inline HttpResult postRaw(QNetworkAccessManager& nam, QNetworkRequest req, QByteArray body,
                          QByteArray contentType = "application/json") {
  req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  return awaitTask(sendTask(&nam, std::move(req), "POST", std::move(body)));
}

}  // namespace vusk::test
