#include "share_link_cases.h"

#include <QChar>

namespace vusk::test {

namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * times);
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace

std::vector<ShareLinkCase> shareLinkCases() {
  using Kind = ShareLinkCase::Kind;
  std::vector<ShareLinkCase> c;
  auto entry = [&c](std::string name, QString line, std::string json) {
    c.push_back({std::move(name), std::move(line), Kind::Entry, std::move(json), {}, {}});
  };
  auto refused = [&c](std::string name, QString line, std::string field, QString detail) {
    c.push_back(
        {std::move(name), std::move(line), Kind::Refused, {}, std::move(field), std::move(detail)});
  };
  auto skipped = [&c](std::string name, QString line) {
    c.push_back({std::move(name), std::move(line), Kind::Skipped, {}, {}, {}});
  };
  const QString aesPass = b64("aes-256-gcm:pass");
  const QString legacy = b64("aes-128-gcm:secret@10.0.0.1:8443");

  // ---- ss ----
  entry("ss_sip002_base64", "ss://" + aesPass + "@1.2.3.4:8388#Home",
        R"({"name":"Home","type":"ss","server":"1.2.3.4","port":8388,"cipher":"aes-256-gcm",
            "password":"pass","udp":true})");
  entry("ss_sip002_plain_percent", "ss://chacha20-ietf-poly1305:p%40ss@example.com:443/?#n",
        R"({"name":"n","type":"ss","server":"example.com","port":443,
            "cipher":"chacha20-ietf-poly1305","password":"p@ss","udp":true})");
  entry("ss_sip002_percent_encoded_base64", "ss://YWVzLTI1Ni1nY206cGFzcw%3D%3D@h.example:8388",
        R"({"name":"SS h.example","type":"ss","server":"h.example","port":8388,
            "cipher":"aes-256-gcm","password":"pass","udp":true})");
  entry("ss_sip002_url_safe_base64", "ss://YWVzLTEyOC1nY206cGE-P3Nz@h:1",
        R"({"name":"SS h","type":"ss","server":"h","port":1,"cipher":"aes-128-gcm",
            "password":"pa>?ss","udp":true})");
  skipped("ss_sip002_malformed_escape", "ss://aes-128-gcm:p%zz@h:1");
  skipped("ss_sip002_no_colon_after_decoding", "ss://" + b64("aes-128-gcm") + "@h:1");
  skipped("ss_sip002_not_base64", "ss://!!!@h:1");
  skipped("ss_sip002_host_without_port", "ss://" + aesPass + "@h");
  entry("ss_legacy", "ss://" + legacy + "#Legacy",
        R"({"name":"Legacy","type":"ss","server":"10.0.0.1","port":8443,"cipher":"aes-128-gcm",
            "password":"secret","udp":true})");
  entry("ss_legacy_padded_at_in_password", "ss://" + b64Padded("aes-128-gcm:s@t@h:1"),
        R"({"name":"SS h","type":"ss","server":"h","port":1,"cipher":"aes-128-gcm",
            "password":"s@t","udp":true})");
  entry("ss_legacy_with_plugin",
        "ss://" + legacy + "?plugin=obfs-local%3Bobfs%3Dhttp%3Bobfs-host%3Dcdn.example.com#L",
        R"({"name":"L","type":"ss","server":"10.0.0.1","port":8443,"cipher":"aes-128-gcm",
            "password":"secret","udp":true,"plugin":"obfs",
            "plugin-opts":{"mode":"http","host":"cdn.example.com"}})");
  skipped("ss_legacy_not_base64", "ss://not base64");
  skipped("ss_legacy_no_at", "ss://" + b64("aes-128-gcm:secret"));
  skipped("ss_legacy_no_colon", "ss://" + b64("aes-128-gcm@h:1"));
  skipped("ss_empty_body", "ss://#name");
  entry("ss_v2ray_plugin_tls",
        "ss://" + aesPass + "@h.example:443?plugin=v2ray-plugin%3Btls%3Bhost%3Dh.example#V",
        R"({"name":"V","type":"ss","server":"h.example","port":443,"cipher":"aes-256-gcm",
            "password":"pass","udp":true,"plugin":"v2ray-plugin",
            "plugin-opts":{"tls":true,"host":"h.example","mode":"websocket"}})");
  entry("ss_obfs_local_raw_semicolons",
        "ss://" + aesPass + "@h:8388/?plugin=obfs-local;obfs=http;obfs-host=www.bing.com",
        R"({"name":"SS h","type":"ss","server":"h","port":8388,"cipher":"aes-256-gcm",
            "password":"pass","udp":true,"plugin":"obfs",
            "plugin-opts":{"mode":"http","host":"www.bing.com"}})");
  entry("ss_v2ray_plugin_empty_mode_later_key_wins",
        "ss://" + aesPass + "@h:1?plugin=v2ray-plugin;mode=;path=/a;path=/b",
        R"({"name":"SS h","type":"ss","server":"h","port":1,"cipher":"aes-256-gcm",
            "password":"pass","udp":true,"plugin":"v2ray-plugin",
            "plugin-opts":{"mode":"websocket","path":"/b"}})");
  entry("ss_plugin_without_options", "ss://" + aesPass + "@h:1?plugin=obfs-local;=x;junk; tls ",
        R"({"name":"SS h","type":"ss","server":"h","port":1,"cipher":"aes-256-gcm",
            "password":"pass","udp":true,"plugin":"obfs","plugin-opts":{"tls":true}})");
  entry("ss_empty_plugin_parameter", "ss://" + aesPass + "@h:1?plugin=",
        R"({"name":"SS h","type":"ss","server":"h","port":1,"cipher":"aes-256-gcm",
            "password":"pass","udp":true})");
  skipped("ss_malformed_escape_in_plugin_query", "ss://" + aesPass + "@h:1?plugin=obfs%G1");
  entry("ss_question_mark_in_fragment_is_no_query", "ss://" + aesPass + "@h:1#a?plugin=obfs%zz",
        R"({"name":"a?plugin=obfs%zz","type":"ss","server":"h","port":1,"cipher":"aes-256-gcm",
            "password":"pass","udp":true})");
  refused("ss_port_zero", "ss://" + aesPass + "@h:0", "port", "0");
  entry("ss_capital_scheme", "SS://" + aesPass + "@h:1",
        R"({"name":"SS h","type":"ss","server":"h","port":1,"cipher":"aes-256-gcm",
            "password":"pass","udp":true})");

  // ---- vmess ----
  entry("vmess_ws_tls",
        vmessLink(R"({"v":"2","ps":"VM","add":"v.example.com","port":"443","id":"uuid-1",
                      "aid":"0","scy":"","net":"ws","type":"none","host":"cdn.example.com",
                      "path":"/ws","tls":"tls","sni":""})"),
        R"({"name":"VM","type":"vmess","server":"v.example.com","port":443,"uuid":"uuid-1",
            "alterId":0,"cipher":"auto","udp":true,"tls":true,"servername":"cdn.example.com",
            "network":"ws","ws-opts":{"path":"/ws","headers":{"Host":"cdn.example.com"}}})");
  refused("vmess_port_zero", vmessLink(R"({"add":"a","port":0,"id":"u"})"), "port", "0");
  entry("vmess_no_port_defaults", vmessLink(R"({"add":"a","id":"u"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  entry("vmess_numbers_with_zero_fraction",
        vmessLink(R"({"add":"a","port":8443.0,"id":"u","aid":2.0,"scy":"aes-128-gcm"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":8443,"uuid":"u","alterId":2,
            "cipher":"aes-128-gcm","udp":true,"network":"tcp"})");
  entry("vmess_fraction_is_not_an_integer",
        vmessLink(R"({"add":"a","port":8443.5,"id":"u","aid":"x"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  entry("vmess_hex_text_is_not_an_integer",
        vmessLink(R"({"add":"a","port":"0x1bb","id":"u","aid":"0x10"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  entry("vmess_inner_blank_is_not_an_integer",
        vmessLink(R"({"add":"a","port":"84 43","id":"u","aid":" 1"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  entry("vmess_sign_and_leading_zeros",
        vmessLink(R"({"add":"a","port":"+08443","id":"u","aid":"007"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":8443,"uuid":"u","alterId":7,
            "cipher":"auto","udp":true,"network":"tcp"})");
  refused("vmess_port_negative", vmessLink(R"({"add":"a","port":-1,"id":"u"})"), "port", "-1");
  entry("vmess_port_too_long_for_64_bits",
        vmessLink(R"({"add":"a","port":"99999999999999999999","id":"u"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  refused("vmess_port_int64_max", vmessLink(R"({"add":"a","port":"9223372036854775807"})"), "port",
          "9223372036854775807");
  entry("vmess_kcp_mixed_case_header",
        vmessLink(R"({"add":"k","port":1,"id":"u","net":"kcp","type":"WeChat-Video",
                      "path":"seed1"})"),
        R"({"name":"VMess k","type":"vmess","server":"k","port":1,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"kcp",
            "mkcp-opts":{"seed":"seed1","header":"wechat-video"}})");
  entry("vmess_mkcp_none_header_without_seed",
        vmessLink(R"({"add":"k","port":1,"id":"u","net":"mkcp","type":"NOOP"})"),
        R"({"name":"VMess k","type":"vmess","server":"k","port":1,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"kcp"})");
  refused("vmess_kcp_unknown_header",
          vmessLink(R"({"add":"k","port":1,"id":"u","net":"kcp","type":"Foo"})"), "kcpHeader",
          "Foo");
  refused("vmess_xhttp", vmessLink(R"({"add":"a","port":1,"id":"u","net":"xhttp"})"), "vmessXhttp",
          "");
  refused("vmess_splithttp", vmessLink(R"({"add":"a","port":1,"id":"u","net":"splithttp"})"),
          "vmessXhttp", "");
  entry("vmess_tcp_http_header",
        vmessLink(R"({"add":"a","port":80,"id":"u","net":"tcp","type":"http",
                      "host":"a.com, b.com,","path":"/a, ,/b"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":80,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"http",
            "http-opts":{"path":["/a","/b"],"headers":{"Host":["a.com","b.com"]}}})");
  entry("vmess_raw_http_header_defaults",
        vmessLink(R"({"add":"a","port":80,"id":"u","net":"raw","type":"http"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":80,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"http","http-opts":{"path":["/"]}})");
  refused("vmess_tcp_unknown_header",
          vmessLink(R"({"add":"a","port":80,"id":"u","net":"tcp","type":"srtp"})"), "tcpHeader",
          "srtp");
  refused("vmess_unknown_transport", vmessLink(R"({"add":"a","port":1,"id":"u","net":"quic"})"),
          "transport", "quic");
  refused("vmess_transport_case_matters", vmessLink(R"({"add":"a","port":1,"id":"u","net":"WS"})"),
          "transport", "WS");
  entry("vmess_h2_json_truth_values",
        vmessLink(R"({"add":"a","port":443,"id":"u","net":"h2","host":"a.com, b.com",
                      "tls":true,"sni":"s.com","allowInsecure":true})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"tls":true,"servername":"s.com","skip-cert-verify":true,
            "network":"h2","h2-opts":{"host":["a.com","b.com"],"path":"/"}})");
  entry("vmess_grpc_reality_text_insecure_text",
        vmessLink(R"({"add":"a","port":443,"id":"u","net":"grpc","path":"svc","insecure":"1",
                      "tls":"reality"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":443,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"tls":true,"skip-cert-verify":true,"network":"grpc",
            "grpc-opts":{"grpc-service-name":"svc"}})");
  entry("vmess_http_network_is_h2",
        vmessLink(R"({"add":"a","port":1,"id":"u","net":"http","path":"/p"})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":1,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"h2","h2-opts":{"path":"/p"}})");
  entry("vmess_without_tls_ignores_sni",
        vmessLink(R"({"add":"a","port":1,"id":"u","tls":"","sni":"s","insecure":false})"),
        R"({"name":"VMess a","type":"vmess","server":"a","port":1,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  entry("vmess_numbers_and_truth_values_as_text",
        vmessLink(R"({"add":12,"ps":1.5,"port":"1","id":true})"),
        R"({"name":"1.5","type":"vmess","server":"12","port":1,"uuid":"true","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  entry("vmess_url_safe_unpadded_base64",
        "vmess://" + b64Url(R"({"add":"a?>","port":1,"id":"~~~"})"),
        R"({"name":"VMess a?>","type":"vmess","server":"a?>","port":1,"uuid":"~~~","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  skipped("vmess_json_array", vmessLink("[1,2]"));
  skipped("vmess_not_json", vmessLink("not json"));
  skipped("vmess_not_base64", "vmess://***");
  skipped("vmess_base64_with_inner_blank",
          "vmess://" + b64(R"({"add":"a","port":1})").insert(4, QLatin1Char(' ')));

  // ---- vless ----
  entry("vless_reality_fp_none",
        "vless://uuid-2@r.example.com:443?security=reality&pbk=PUB&sid=ab&fp=none"
        "&sni=www.apple.com&flow=xtls-rprx-vision&type=tcp#R",
        R"({"name":"R","type":"vless","server":"r.example.com","port":443,"uuid":"uuid-2",
            "udp":true,"flow":"xtls-rprx-vision","tls":true,"servername":"www.apple.com",
            "client-fingerprint":"chrome","reality-opts":{"public-key":"PUB","short-id":"ab"},
            "network":"tcp"})");
  entry("vless_reality_empty_fp", "vless://u@h:443?security=reality&pbk=PUB",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "tls":true,"client-fingerprint":"chrome","reality-opts":{"public-key":"PUB"},
            "network":"tcp"})");
  entry("vless_reality_without_keys", "vless://u@h:443?security=reality&fp=none",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "tls":true,"client-fingerprint":"none","reality-opts":{},"network":"tcp"})");
  entry("vless_tls_keeps_fp_none", "vless://u@h:443?security=tls&fp=none&sni=s&pbk=PUB",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "tls":true,"servername":"s","client-fingerprint":"none","network":"tcp"})");
  entry("vless_no_security_ignores_sni", "vless://u@h:443?sni=s&fp=firefox",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "client-fingerprint":"firefox","network":"tcp"})");
  entry("vless_security_case_matters", "vless://u@h:443?security=TLS&sni=s",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "network":"tcp"})");
  refused("vless_ws_capitals_refused", "vless://u@h:443?type=WS", "transport", "WS");
  refused("vless_kcp", "vless://u@h:443?type=kcp&headerType=bogus", "vlessKcp", "");
  refused("vless_mkcp", "vless://u@h:443?type=mkcp", "vlessKcp", "");
  entry("vless_xhttp", "vless://u@h:443?type=xhttp&mode=packet-up&host=x.com&path=%2Fx",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "network":"xhttp","xhttp-opts":{"path":"/x","host":"x.com","mode":"packet-up"}})");
  entry("vless_splithttp_defaults", "vless://u@h:443?type=splithttp",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "network":"xhttp","xhttp-opts":{"path":"/"}})");
  refused("vless_xhttp_mode_case_matters", "vless://u@h:443?type=xhttp&mode=Auto", "xhttpMode",
          "Auto");
  entry("vless_httpupgrade", "vless://u@h:80?type=httpupgrade&host=c.com",
        R"({"name":"VLESS h","type":"vless","server":"h","port":80,"uuid":"u","udp":true,
            "network":"ws","ws-opts":{"path":"/","headers":{"Host":"c.com"},
            "v2ray-http-upgrade":true}})");
  entry("vless_grpc_tls", "vless://u@h:443?type=grpc&serviceName=gs&security=tls&insecure=1",
        R"({"name":"VLESS h","type":"vless","server":"h","port":443,"uuid":"u","udp":true,
            "tls":true,"skip-cert-verify":true,"network":"grpc",
            "grpc-opts":{"grpc-service-name":"gs"}})");
  refused("vless_tcp_header_case_matters", "vless://u@h:443?headerType=HTTP", "tcpHeader", "HTTP");
  entry("vless_ipv6_and_trailing_slash",
        "vless://u@[2001:db8::1]:443/?type=ws&path=%2Fw%3Fed%3D2048",
        R"({"name":"VLESS 2001:db8::1","type":"vless","server":"2001:db8::1","port":443,
            "uuid":"u","udp":true,"network":"ws","ws-opts":{"path":"/w?ed=2048"}})");
  skipped("vless_no_user_info", "vless://h:443?type=ws");
  skipped("vless_host_without_port", "vless://u@host");
  skipped("vless_no_closing_bracket", "vless://u@[2001:db8::1:443");
  skipped("vless_bracket_without_port", "vless://u@[::1]");
  refused("vless_port_out_of_range", "vless://u@h:70000", "port", "70000");
  entry("vless_insecure_flags", "vless://u@h:1?allowInsecure=0&insecure=true",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u","udp":true,
            "skip-cert-verify":true,"network":"tcp"})");
  entry("vless_insecure_flag_case_matters", "vless://u@h:1?allowInsecure=TRUE",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u","udp":true,
            "network":"tcp"})");
  skipped("vless_malformed_query_escape", "vless://u@h:1?path=%zz");
  skipped("vless_truncated_query_escape", "vless://u@h:1?path=%4");
  skipped("vless_malformed_escape_in_unused_parameter", "vless://u@h:1?junk=100%");
  entry("vless_query_plus_and_bad_utf8", "vless://u@h:1?type=ws&path=/a+b&host=%FF",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u","udp":true,
            "network":"ws","ws-opts":{"path":"/a b","headers":{"Host":"\ufffd"}}})");
  entry("vless_query_odd_params_later_key_wins", "vless://u@h:1?=x&security&&type=grpc&type=ws",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u","udp":true,
            "network":"ws","ws-opts":{"path":"/"}})");
  entry("vless_encoded_query_key", "vless://u@h:1?%74ype=grpc&service%4eame=a%2Bb+c",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u","udp":true,
            "network":"grpc","grpc-opts":{"grpc-service-name":"a+b c"}})");
  entry("vless_at_in_query", "vless://u@h:1?type=ws&path=/a@b",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u","udp":true,
            "network":"ws","ws-opts":{"path":"/a@b"}})");
  entry("vless_at_in_user_info", "vless://a@b@h:1",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"a@b","udp":true,
            "network":"tcp"})");
  entry("vless_user_info_not_decoded", "vless://u%40x@h:1",
        R"({"name":"VLESS h","type":"vless","server":"h","port":1,"uuid":"u%40x","udp":true,
            "network":"tcp"})");
  skipped("vless_at_only_in_query", "vless://h:1?x=a@b");

  // ---- trojan ----
  entry("trojan_ws_capitals_read_as_ws",
        "trojan://p%40ss@t.example.com:443?type=WS&host=cdn.example.com&path=/t"
        "&sni=s.example.com#T",
        R"({"name":"T","type":"trojan","server":"t.example.com","port":443,"password":"p@ss",
            "udp":true,"sni":"s.example.com","network":"ws",
            "ws-opts":{"path":"/t","headers":{"Host":"cdn.example.com"}}})");
  entry("trojan_grpc_without_service_name", "trojan://p@h:443?type=grpc&peer=peer.example.com",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p","udp":true,
            "sni":"peer.example.com","network":"grpc","grpc-opts":{"grpc-service-name":""}})");
  entry("trojan_tcp_has_no_network", "trojan://p@h:443?type=tcp&allowInsecure=1",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p","udp":true,
            "skip-cert-verify":true})");
  entry("trojan_raw_ignores_header_type", "trojan://p@h:443?type=RAW&headerType=http",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("trojan_httpupgrade", "trojan://p@h:443?type=httpupgrade&path=/u",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p","udp":true,
            "network":"ws","ws-opts":{"path":"/u","v2ray-http-upgrade":true}})");
  entry("trojan_sni_over_peer", "trojan://p@h:443?sni=a&peer=b",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p","udp":true,
            "sni":"a"})");
  refused("trojan_kcp_lower_cased", "trojan://p@h:443?type=KCP", "trojanTransport", "kcp");
  refused("trojan_h2", "trojan://p@h:443?type=h2", "trojanTransport", "h2");
  refused("trojan_xhttp", "trojan://p@h:443?type=xhttp&mode=auto", "trojanTransport", "xhttp");
  entry("trojan_malformed_password_escape_kept", "trojan://p%zz@h:443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p%zz",
            "udp":true})");
  skipped("trojan_no_user_info", "trojan://h:443");

  // ---- hysteria2 ----
  entry("hysteria2_port_list",
        "hysteria2://pw@h.example.com:443,8443-8500/?sni=s&obfs=salamander&obfs-password=op"
        "&up=100&down=200&insecure=1#H",
        R"({"name":"H","type":"hysteria2","server":"h.example.com","port":443,
            "ports":"443,8443-8500","password":"pw","sni":"s","obfs":"salamander",
            "obfs-password":"op","up":"100","down":"200","skip-cert-verify":true})");
  refused("hysteria2_list_from_zero", "hysteria2://pw@h:0-100", "port", "0");
  refused("hysteria2_single_port_out_of_range", "hysteria2://pw@h:70000", "port", "70000");
  refused("hysteria2_list_later_number_out_of_range", "hy2://pw@h:443,70000", "port", "70000");
  refused("hysteria2_list_number_too_long", "hy2://pw@h:443-99999999999999999999", "port", "0");
  entry("hy2_alias_colon_in_password", "hy2://user:pa%3Ass@h:443",
        R"({"name":"Hysteria2 h","type":"hysteria2","server":"h","port":443,
            "password":"user:pa:ss"})");
  entry("hysteria2_ipv6_list", "hysteria2://pw@[2001:db8::1]:443,444",
        R"({"name":"Hysteria2 2001:db8::1","type":"hysteria2","server":"2001:db8::1","port":443,
            "ports":"443,444","password":"pw"})");
  entry("hysteria2_ipv6_single_port", "hysteria2://pw@[2001:db8::1]:443",
        R"({"name":"Hysteria2 2001:db8::1","type":"hysteria2","server":"2001:db8::1","port":443,
            "password":"pw"})");
  entry("hysteria2_leading_zeros_in_list", "HYSTERIA2://pw@h:0443,0444",
        R"({"name":"Hysteria2 h","type":"hysteria2","server":"h","port":443,
            "ports":"0443,0444","password":"pw"})");
  // A pinned link keeps its pin next to the skipped chain check, and its ALPN as a list.
  entry("hysteria2_insecure_with_pin_and_alpn",
        "hysteria2://pw@h.example.com:8443?sni=s&insecure=1"
        "&pinSHA256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08&alpn=h3,h2#P",
        R"({"name":"P","type":"hysteria2","server":"h.example.com","port":8443,"password":"pw",
            "sni":"s","skip-cert-verify":true,"alpn":["h3","h2"],
            "fingerprint":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"})");
  entry("hy2_pin_with_colons_kept_as_written", "hy2://pw@h:443?pinSHA256=AB:CD:EF",
        R"({"name":"Hysteria2 h","type":"hysteria2","server":"h","port":443,"password":"pw",
            "fingerprint":"AB:CD:EF"})");
  entry("hysteria2_insecure_without_pin", "hysteria2://pw@h:443?insecure=1&pinSHA256=&alpn=",
        R"({"name":"Hysteria2 h","type":"hysteria2","server":"h","port":443,"password":"pw",
            "skip-cert-verify":true})");
  skipped("hysteria2_list_without_host", "hysteria2://pw@:443,444");
  skipped("hysteria2_list_with_trailing_comma", "hysteria2://pw@h:443,");
  skipped("hysteria2_no_user_info", "hysteria2://h:443");

  // ---- tuic ----
  entry("tuic_full",
        "tuic://uuid-3:p%40w@t.example.com:443?sni=s&congestion_control=bbr"
        "&udp_relay_mode=native&alpn=h3,spdy/3.1&allow_insecure=1#TU",
        R"({"name":"TU","type":"tuic","server":"t.example.com","port":443,"uuid":"uuid-3",
            "password":"p@w","udp":true,"sni":"s","congestion-controller":"bbr",
            "udp-relay-mode":"native","alpn":["h3","spdy/3.1"],"skip-cert-verify":true})");
  entry("tuic_without_password", "tuic://uuid-3@h:1",
        R"({"name":"TUIC h","type":"tuic","server":"h","port":1,"uuid":"uuid-3","password":"",
            "udp":true})");
  skipped("tuic_no_user_info", "tuic://h:1");

  // ---- socks5 ----
  entry("socks5_base64_credentials", "socks5://" + b64("user:pass") + "@s.example.com:1080#S",
        R"({"name":"S","type":"socks5","server":"s.example.com","port":1080,"udp":true,
            "username":"user","password":"pass"})");
  entry("socks_bare_user_name", "socks://alice@s:1080",
        R"({"name":"SOCKS5 s","type":"socks5","server":"s","port":1080,"udp":true,
            "username":"alice"})");
  entry("socks5_base64_without_colon_kept", "socks5://" + b64("bob") + "@s:1080",
        R"({"name":"SOCKS5 s","type":"socks5","server":"s","port":1080,"udp":true,
            "username":"Ym9i"})");
  entry("socks5_without_credentials", "socks5://s:1080?x=%zz",
        R"({"name":"SOCKS5 s","type":"socks5","server":"s","port":1080,"udp":true})");
  entry("socks5_percent_credentials", "socks5://u%40x:p%3Aw@s:1080",
        R"({"name":"SOCKS5 s","type":"socks5","server":"s","port":1080,"udp":true,
            "username":"u@x","password":"p:w"})");
  entry("socks5_ipv6_trailing_slash", "socks5://[2001:db8::1]:443/",
        R"({"name":"SOCKS5 2001:db8::1","type":"socks5","server":"2001:db8::1","port":443,
            "udp":true})");
  skipped("socks5_host_without_port", "socks5://user:pw@host");
  refused("socks5_port_zero", "socks5://h:0", "port", "0");
  entry("socks5_empty_user_info", "socks5://@h:1",
        R"({"name":"SOCKS5 h","type":"socks5","server":"h","port":1,"udp":true})");
  entry("socks5_empty_name_and_password", "socks5://:@h:1",
        R"({"name":"SOCKS5 h","type":"socks5","server":"h","port":1,"udp":true,"username":"",
            "password":""})");

  // ---- http ----
  entry("https_credentials", "https://u:p@proxy.example.com:8443#P",
        R"({"name":"P","type":"http","server":"proxy.example.com","port":8443,"tls":true,
            "username":"u","password":"p"})");
  entry("http_capital_scheme", "HTTP://proxy:3128",
        R"({"name":"HTTP proxy","type":"http","server":"proxy","port":3128})");

  // ---- names ----
  entry("name_percent_encoded_space", "trojan://p@h:443#Hello%20World",
        R"({"name":"Hello World","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("name_blank_fragment", "trojan://p@h:443#%20%20",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("name_empty_fragment", "trojan://p@h:443#",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("name_malformed_escape_kept", "trojan://p@h:443#100%",
        R"({"name":"100%","type":"trojan","server":"h","port":443,"password":"p","udp":true})");
  entry("name_bad_utf8", "trojan://p@h:443#%FF%C0",
        R"({"name":"\ufffd\ufffd","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("name_trimmed_of_unicode_spaces", "trojan://p@h:443#%E3%80%80N%C2%A0+",
        R"({"name":"N\u00a0+","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");

  // ---- integer texts ----
  entry("port_plus_sign", "trojan://p@h:+443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("port_leading_zeros", "trojan://p@h:000443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  skipped("port_hex", "trojan://p@h:0x1bb");
  skipped("port_inner_blank", "trojan://p@h:4 43");
  skipped("port_fraction", "trojan://p@h:443.0");
  skipped("port_full_width_digits", QString::fromUtf8("trojan://p@h:\uff14\uff14\uff13"));
  skipped("port_too_long_for_64_bits", "trojan://p@h:9223372036854775808");
  refused("port_int64_max", "trojan://p@h:9223372036854775807", "port", "9223372036854775807");
  refused("port_int64_min", "trojan://p@h:-9223372036854775808", "port", "-9223372036854775808");
  refused("port_negative", "trojan://p@h:-1", "port", "-1");
  skipped("port_sign_only", "trojan://p@h:+");
  skipped("port_empty", "trojan://p@h:");

  // ---- no host: nothing to reach, read like a line without its port ----
  skipped("host_empty_trojan", "trojan://pw@:443");
  skipped("host_blank_trojan", "trojan://pw@ :443");
  skipped("host_empty_brackets_vless", "vless://u@[]:443");
  skipped("host_empty_ss_sip002", "ss://" + aesPass + "@:8388");
  skipped("host_empty_ss_legacy", "ss://" + b64("aes-128-gcm:secret@:8388"));
  skipped("host_empty_socks5", "socks5://:1080");
  skipped("host_empty_http_with_credentials", "http://u:p@:8080");
  skipped("host_empty_tuic", "tuic://u:p@:443");
  skipped("host_empty_hysteria2", "hysteria2://pw@:443");
  skipped("host_empty_hysteria2_list", "hy2://pw@[]:443,444");
  skipped("host_empty_vmess", vmessLink(R"({"add":"","port":443,"id":"u"})"));
  skipped("host_blank_vmess", vmessLink(R"({"add":"  ","port":443,"id":"u"})"));
  skipped("host_missing_vmess", vmessLink(R"({"port":443,"id":"u"})"));
  // Before the port is read as out of range, the missing host already skipped the line.
  skipped("host_empty_port_zero", "trojan://pw@:0");

  // ---- trimming ----
  entry("trim_unicode_white_space", QString::fromUtf8("\u3000\u00a0\ttrojan://p@h:443\u2003\u2028"),
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("leading_byte_order_mark", QString(QChar(0xFEFF)) + "trojan://p@h:443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");
  entry("byte_order_mark_then_blanks", QString(QChar(0xFEFF)) + "  trojan://p@h:443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p",
            "udp":true})");

  // ---- hostile lines ----
  skipped("unknown_scheme", "wireguard://key@h:51820");
  skipped("no_scheme_separator", "hello world");
  skipped("separator_alone", "://");
  skipped("at_alone", "@");
  skipped("empty_scheme", "://u@h:1");
  skipped("scheme_with_blank", "ss ://" + aesPass + "@h:1");
  skipped("nul_bytes_only", QString(3, QChar(0)));
  entry("nul_byte_in_password", QStringLiteral("trojan://p") + QChar(0) + "w@h:443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":"p\u0000w",
            "udp":true})");
  entry("lone_surrogates",
        QStringLiteral("trojan://p") + QChar(0xD800) + "w@h:443#n" + QChar(0xDC00),
        R"({"name":"n\ufffd","type":"trojan","server":"h","port":443,"password":"p\ufffdw",
            "udp":true})");
  entry("surrogate_pair_kept", QString::fromUtf8("trojan://p\U0001F512@h:443#\U0001F1EF\U0001F1F5"),
        R"({"name":"\ud83c\uddef\ud83c\uddf5","type":"trojan","server":"h","port":443,
            "password":"p\ud83d\udd12","udp":true})");
  skipped("long_line_without_user_info", "vless://" + QString(100000, QLatin1Char('a')));
  skipped("long_base64_line", "ss://" + QString(100000, QLatin1Char('A')));
  skipped("long_line_of_separators", QString(100000, QLatin1Char(':')) + "//");
  entry("long_password", "trojan://" + QString(100000, QLatin1Char('p')) + "@h:443",
        R"({"name":"Trojan h","type":"trojan","server":"h","port":443,"password":")" +
            std::string(100000, 'p') + R"(","udp":true})");
  skipped("deeply_nested_vmess_json", vmessLink(std::string(50000, '[')));
  // A deeply nested value where a text belongs reads as no text: as the server, no host.
  skipped(
      "deeply_nested_vmess_value",
      vmessLink(R"({"add":)" + repeat("[", 20000) + repeat("]", 20000) + R"(,"port":1,"id":"u"})"));
  entry("deeply_nested_vmess_other_value",
        vmessLink(R"({"add":"h","ps":)" + repeat("[", 20000) + repeat("]", 20000) +
                  R"(,"port":1,"id":"u"})"),
        R"({"name":"VMess h","type":"vmess","server":"h","port":1,"uuid":"u","alterId":0,
            "cipher":"auto","udp":true,"network":"tcp"})");
  skipped("vmess_lone_surrogate_escape", vmessLink(R"({"add":"\ud800","port":1})"));
  return c;
}

}  // namespace vusk::test
