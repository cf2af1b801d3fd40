#include "testbed/http/test_ca.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace vusk::testbed {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test CA: ") + what + " failed");
}

KeyPtr newKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void randomSerial(X509* cert) {
  unsigned char bytes[16];
  check(RAND_bytes(bytes, sizeof bytes) == 1, "serial");
  bytes[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
  check(bn != nullptr, "serial");
  ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
  BN_free(bn);
  check(serial != nullptr, "serial");
  X509_set_serialNumber(cert, serial);
  ASN1_INTEGER_free(serial);
}

void setName(X509_NAME* name, const std::string& cn) {
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Vusk Testbed"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
}

void addExt(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// What `write` puts into a memory BIO, as text.
template <typename Write>
std::string pemText(Write write) {
  BIO* bio = BIO_new(BIO_s_mem());
  write(bio);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<size_t>(len));
  BIO_free(bio);
  return out;
}

std::string certToPem(X509* cert) {
  return pemText([cert](BIO* bio) { PEM_write_bio_X509(bio, cert); });
}

std::string keyToPem(EVP_PKEY* key) {
  return pemText([key](BIO* bio) {
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace

struct TestCa::Impl {
  KeyPtr key;
  CertPtr cert;
};

TestCa::~TestCa() = default;

std::shared_ptr<TestCa> TestCa::create(const std::string& commonName) {
  std::shared_ptr<TestCa> ca(new TestCa());
  ca->impl_ = std::make_unique<Impl>();
  ca->impl_->key = newKey();
  CertPtr cert(X509_new());
  check(cert != nullptr, "certificate");
  X509_set_version(cert.get(), 2);
  randomSerial(cert.get());
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
  setName(X509_get_subject_name(cert.get()), commonName);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get()));
  X509_set_pubkey(cert.get(), ca->impl_->key.get());
  addExt(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExt(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExt(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(cert.get(), ca->impl_->key.get(), EVP_sha256()) > 0, "CA signing");
  ca->certPem_ = certToPem(cert.get());
  ca->impl_->cert = std::move(cert);
  return ca;
}

void TestCa::writeCertPem(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << certPem_;
  if (!out) throw std::runtime_error("test CA: cannot write " + path);
}

IssuedCert TestCa::issue(const std::vector<std::string>& dnsNames,
                         const std::vector<std::string>& ips, CertKind kind) const {
  KeyPtr key = newKey();
  CertPtr cert(X509_new());
  check(cert != nullptr, "certificate");
  X509_set_version(cert.get(), 2);
  randomSerial(cert.get());
  if (kind == CertKind::Expired) {
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60L * 60 * 24 * 10);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), -60L * 60 * 24);
  } else {
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
  }
  std::vector<std::string> names = dnsNames;
  std::vector<std::string> addrs = ips;
  if (kind == CertKind::WrongName) {
    names = {"wrong-name.invalid"};
    addrs.clear();
  }
  std::string cn = names.empty() ? (addrs.empty() ? "localhost" : addrs.front()) : names.front();
  setName(X509_get_subject_name(cert.get()), cn);
  X509_set_pubkey(cert.get(), key.get());
  X509* issuer = kind == CertKind::SelfSigned ? cert.get() : impl_->cert.get();
  EVP_PKEY* signer = kind == CertKind::SelfSigned ? key.get() : impl_->key.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
  std::string san;
  for (const auto& n : names) san += (san.empty() ? "" : ",") + std::string("DNS:") + n;
  for (const auto& a : addrs) san += (san.empty() ? "" : ",") + std::string("IP:") + a;
  if (!san.empty()) addExt(cert.get(), issuer, NID_subject_alt_name, san);
  addExt(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  addExt(cert.get(), issuer, NID_key_usage, "critical,digitalSignature,keyAgreement");
  addExt(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
  check(X509_sign(cert.get(), signer, EVP_sha256()) > 0, "leaf signing");
  return {certToPem(cert.get()), keyToPem(key.get())};
}

}  // namespace vusk::testbed
