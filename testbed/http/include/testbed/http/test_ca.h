#pragma once

// A throw-away certificate authority for the loopback stand-ins: made fresh in memory at start,
// it signs one leaf per HTTPS listener so a client that trusts the CA verifies names such as
// "panel-a.test" while it connects to 127.0.0.x.

#include <memory>
#include <string>
#include <vector>

namespace vusk::testbed {

// What kind of leaf certificate a listener presents.
enum class CertKind {
  Valid,       // signed by the CA, names and addresses as asked, valid now
  SelfSigned,  // names as asked, but signed by itself (no trusted issuer)
  Expired,     // signed by the CA, validity ended yesterday
  WrongName,   // signed by the CA, for "wrong-name.invalid" only
};

struct IssuedCert {
  std::string certPem;
  std::string keyPem;
};

class TestCa {
 public:
  // Generates a new EC P-256 key and a self-signed CA certificate. Throws std::runtime_error
  // when OpenSSL refuses.
  static std::shared_ptr<TestCa> create(const std::string& commonName = "Vusk Testbed CA");

  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // The CA certificate in PEM form (what a client adds to its trusted roots).
  const std::string& certPem() const { return certPem_; }

  // Writes the CA certificate to `path` (PEM). Throws on I/O failure.
  void writeCertPem(const std::string& path) const;

  // Issues a leaf for the DNS names and IP addresses given (subject alternative names).
  IssuedCert issue(const std::vector<std::string>& dnsNames, const std::vector<std::string>& ips,
                   CertKind kind = CertKind::Valid) const;

 private:
  TestCa() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string certPem_;
};

}  // namespace vusk::testbed
