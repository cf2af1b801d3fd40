// The stand-in object storage: plain and enciphered remote-configuration documents, the
// NoSuchKey error, empty bodies, per-source delays and the legacy layouts.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "qt_http.h"
#include "testbed/http/cipher.h"
#include "testbed/storage/storage_server.h"

namespace vusk::testbed {
namespace {

using test::get;
using test::HttpResult;
using test::makeRequest;

// The key given to the server here is the one the test below uses to open the enciphered document
// by hand. The network manager is declared last and so is destroyed before the server it talks to.
class StorageTest : public ::testing::Test {
 protected:
  StorageTest() : storage("oss-key-456") { http = storage.addHttp(); }
  // The key is appended as it stands, so it must bring its own leading slash.
  std::string url(const std::string& key) const { return http.baseUrl() + key; }

  StorageServer storage;
  ListenerInfo http;
  QNetworkAccessManager nam;
};

TEST_F(StorageTest, ServesPlainAndEncipheredDocuments) {
  nlohmann::json doc =
      StorageServer::remoteConfig("xboard", {"https://panel-a.test", "https://panel-b.test"},
                                  {{"contact", {{"website", "https://vusk.test"}}}});
  storage.putPlain("/cfg/plain.json", doc);
  storage.putEnciphered("/cfg/enc.txt", doc);

  HttpResult plain = get(nam, makeRequest(url("/cfg/plain.json")));
  ASSERT_EQ(plain.status, 200);
  QJsonObject p = plain.json();
  EXPECT_EQ(p.value("panelType").toString(), "xboard");
  // The two addresses are filed under the panel type, as panels.xboard, and not directly under
  // panels.
  EXPECT_EQ(p.value("panels").toObject().value("xboard").toArray().size(), 2);
  EXPECT_EQ(p.value("api_prefix").toString(), "/api/v1");

  HttpResult enc = get(nam, makeRequest(url("/cfg/enc.txt")));
  ASSERT_EQ(enc.status, 200);
  // A plain JSON object would begin with a brace, so this tells the two forms apart before
  // anything is deciphered.
  EXPECT_NE(enc.body.front(), '{');
  // Opened independently: Base64, then XOR with the key's UTF-8 bytes.
  QByteArray bytes = QByteArray::fromBase64(enc.body);
  const QByteArray key = "oss-key-456";
  // The key repeats over the document: it has 11 bytes, so byte 11 is combined with key[0] again.
  // XOR is its own inverse, so one pass opens the text.
  for (qsizetype i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
  // Parsed values are compared, so the order of keys and the spacing do not matter.
  EXPECT_EQ(nlohmann::json::parse(bytes.toStdString()), doc);
  // A different key does not open it.
  EXPECT_THROW(
      {
        auto wrong = nlohmann::json::parse(decipherDocument(enc.body.toStdString(), "other"));
        (void)wrong;
      },
      nlohmann::json::exception);
}

TEST_F(StorageTest, MissingKeyGivesNoSuchKeyXml) {
  storage.putPlain("/cfg/a.json", nlohmann::json::object({{"panels", nlohmann::json::object()}}));
  // Stored and then removed, so the 404 also shows that a removed object is no longer served.
  storage.remove("/cfg/a.json");
  HttpResult r = get(nam, makeRequest(url("/cfg/a.json")));
  EXPECT_EQ(r.status, 404);
  EXPECT_TRUE(r.header("content-type").startsWith("application/xml"));
  EXPECT_TRUE(r.body.contains("<Code>NoSuchKey</Code>")) << r.body.toStdString();
  // The error names the key without the slash that starts the request path.
  EXPECT_TRUE(r.body.contains("<Key>cfg/a.json</Key>"));
  EXPECT_FALSE(r.header("date").isEmpty());
}

TEST_F(StorageTest, EmptyAndRawBodies) {
  storage.putEmpty("/cfg/empty.json");
  HttpResult empty = get(nam, makeRequest(url("/cfg/empty.json")));
  // An object that exists but is empty answers 200, unlike a missing one.
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.isEmpty());

  // The spaces in front and the newline behind would be lost if the body were parsed and written
  // again, so they prove that it passes through unchanged.
  storage.putRaw("/cfg/list.json", "  [1, 2]\n", "application/json");
  EXPECT_EQ(get(nam, makeRequest(url("/cfg/list.json"))).body, "  [1, 2]\n");
  // Writes are refused as storage would refuse them, and the object stays.
  HttpResult post = test::postRaw(nam, makeRequest(url("/cfg/list.json")), "{}");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(get(nam, makeRequest(url("/cfg/list.json"))).body, "  [1, 2]\n");
}

TEST_F(StorageTest, PerSourceDelayHoldsOnlyThatSource) {
  storage.putPlain("/slow.json", {{"panels", nlohmann::json::object()}});
  storage.putPlain("/fast.json", {{"panels", nlohmann::json::object()}});
  // Ten times the client's limit of 300 ms, so a slow machine does not blur the result.
  storage.setDelay("/slow.json", std::chrono::seconds(3));
  QNetworkRequest slow = makeRequest(url("/slow.json"));
  slow.setTransferTimeout(300);
  // Qt reports an expired transfer timeout as a cancelled operation.
  EXPECT_EQ(get(nam, slow).error, QNetworkReply::OperationCanceledError);
  EXPECT_EQ(get(nam, makeRequest(url("/fast.json"))).status, 200);
  // A zero delay lifts the hold, and the same object is served again.
  storage.setDelay("/slow.json", std::chrono::milliseconds(0));
  EXPECT_EQ(get(nam, makeRequest(url("/slow.json"))).status, 200);
  // Faults of the base apply too (a source that answers with a gateway page).
  storage.setFault("/fast.json", Fault::html(502));
  // The document is still stored under this key, but the fault answers in its place.
  EXPECT_EQ(get(nam, makeRequest(url("/fast.json"))).status, 502);
}

TEST(StorageLayouts, LegacyDocumentsHaveTheirKeys) {
  auto domains =
      StorageServer::legacyDomains({"a.test,b.test"}, "", {{"contact", {{"telegram", "t"}}}});
  // The comma-separated text stays one array element and is not split into two domains.
  EXPECT_EQ(domains["domains"], nlohmann::json::array({"a.test,b.test"}));
  // An empty panel type is written as an empty string; a missing key would read as null and fail
  // here.
  EXPECT_EQ(domains["panel_type"], "");
  EXPECT_TRUE(domains.contains("contact"));
  EXPECT_FALSE(domains.contains("panels"));

  auto urls =
      StorageServer::legacyPanelUrls({"https://a.test"}, {{"node_lines", nlohmann::json::array()}});
  EXPECT_EQ(urls["panel_urls"], nlohmann::json::array({"https://a.test"}));
  EXPECT_TRUE(urls.contains("node_lines"));
  EXPECT_FALSE(urls.contains("panelType"));
}

}  // namespace
}  // namespace vusk::testbed
