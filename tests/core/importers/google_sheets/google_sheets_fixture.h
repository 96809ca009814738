#pragma once

#include <cstdlib>

#include "../rest_api/rest_api_fixture.h"

namespace fernhollow::testing {

// An open project beside a loopback server that stands in for the spreadsheet service: every
// Google address of the run is built on the server's base.
class GoogleSheetsProject : public RestApiProject {
protected:
    void SetUp() override {
        RestApiProject::SetUp();
        ::setenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL", server.url("").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
        RestApiProject::TearDown();
    }
    // The export address of tab `gid` of spreadsheet `id` answers `csv`.
    void serveCsv(const std::string& id, const std::string& csv, int status = 200) {
        server.answer("/spreadsheets/d/" + id + "/export", status, csv, "text/csv");
    }
    void servePage(const std::string& id, const std::string& suffix, int status, const std::string& html) {
        server.answer("/spreadsheets/d/" + id + suffix, status, html, "text/html");
    }
};

// A page whose bootstrap data lists the tabs as the spreadsheet's edit page does.
inline std::string editPageWithTabs(const std::vector<std::pair<std::string, std::string>>& gidAndTitle,
                                    const std::string& title = "Ledger 2024") {
    std::string html = "<html><head><meta property=\"og:title\" content=\"" + title +
                       "\"><title>" + title + " - Google Sheets</title></head><body><script>var data = \"";
    int position = 0;
    for (const auto& [gid, name] : gidAndTitle) {
        html.append("[").append(std::to_string(position++)).append(",0,\\\"").append(gid);
        html.append("\\\",[{\\\"1\\\":[[0,0,\\\"").append(name).append("\\\"]]}]],");
    }
    return html + "\";</script></body></html>";
}

}  // namespace fernhollow::testing
