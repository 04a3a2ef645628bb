#pragma once

#include <filesystem>

namespace kanafall::server {

// Makes a private CA and a server certificate for 127.0.0.1, ::1 and localhost, so a local
// server speaks TLS from its first start. The CA's key is thrown away once it has signed: nothing
// else can ever be issued under it.
class LocalCertificateAuthority {
  public:
    static constexpr int CA_DAYS = 3650;
    static constexpr int SERVER_DAYS = 825;

    // Writes ca.pem, server.pem and server.key (0600) into `directory`; throws on failure.
    static void Generate(const std::filesystem::path& directory);
};

}  // namespace kanafall::server
