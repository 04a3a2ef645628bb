#pragma once

#include <filesystem>
#include <string>

namespace kanafall::server {

// The terms of use and the privacy policy that the game's title screen links to, served at
// /terms and /privacy. An operator publishes their own by putting terms.html or privacy.html in
// the data directory's "pages" folder; each request reads the file, so a replaced page shows at
// once. Without one, a plain default page says what this server keeps.
class PolicyPages {
  public:
    static constexpr const char* TERMS_FILE = "terms.html";
    static constexpr const char* PRIVACY_FILE = "privacy.html";

    explicit PolicyPages(std::filesystem::path folder) : folder(std::move(folder)) {}

    std::string Terms() const;
    std::string Privacy() const;

    static const std::string& DefaultTerms();
    static const std::string& DefaultPrivacy();

  private:
    // The operator's page, or `fallback` when there is none (or it cannot be read: logged).
    std::string Page(const char* file, const std::string& fallback) const;

    std::filesystem::path folder;
};

}  // namespace kanafall::server
