/*
 * Supplies the tour's sample table and writes it to disk, so that the import step has a real file
 * to read. The text is built into the program, and each call writes it afresh, which undoes any
 * edits to an earlier copy.
 */
#include "core/tour/ftx_sample_data.h"

#include <fstream>
#include <iostream>

#include "core/utils/app_paths.h"

namespace fernhollow::FtxSampleData {

// The view points at a string literal, so it stays valid for the whole run. Nine of the twenty
// rows have a Salary above 80000. Row 1015 holds exactly 80000, so a ">=" filter gives ten;
// changing salaries changes what the tour's filter shows.
std::string_view sampleCsv() {
    return "EmployeeID,FirstName,LastName,Department,JobTitle,HireDate,Salary\n"
           "1001,Amelia,Hart,Finance,Senior Accountant,2015-03-02,86500\n"
           "1002,Jonah,Reyes,Finance,Accounts Payable Clerk,2019-07-15,48200\n"
           "1003,Priya,Nair,Internal Audit,Audit Manager,2012-11-05,104300\n"
           "1004,Lucas,Brenner,Internal Audit,Staff Auditor,2021-01-11,61750\n"
           "1005,Sofia,Marquez,Sales,Account Executive,2018-05-21,72400\n"
           "1006,Daniel,Okafor,Sales,Regional Sales Director,2010-09-13,128900\n"
           "1007,Hannah,Lindqvist,Human Resources,HR Generalist,2020-02-03,55300\n"
           "1008,Marcus,Webb,IT,Systems Administrator,2016-08-29,79800\n"
           "1009,Chloe,Dubois,IT,Data Engineer,2017-04-10,93600\n"
           "1010,Ethan,Kowalski,Operations,Warehouse Supervisor,2014-06-16,58900\n"
           "1011,Grace,Tanaka,Finance,Financial Controller,2011-10-24,117200\n"
           "1012,Oliver,Grant,Operations,Logistics Coordinator,2022-03-07,46100\n"
           "1013,Isla,Fernandes,Legal,Compliance Officer,2013-12-02,88400\n"
           "1014,Noah,Schmidt,Sales,Sales Representative,2023-01-16,42750\n"
           "1015,Maya,Patel,Internal Audit,IT Auditor,2019-09-30,80000\n"
           "1016,Samuel,Adeyemi,IT,Help Desk Analyst,2021-06-14,44900\n"
           "1017,Zoe,Nakamura,Human Resources,HR Director,2009-04-27,112500\n"
           "1018,Leo,Castillo,Operations,Operations Manager,2015-11-09,83150\n"
           "1019,Ava,Murphy,Finance,Payroll Specialist,2018-02-19,52600\n"
           "1020,Henry,Olsen,Legal,General Counsel,2008-07-01,156000\n";
}

std::optional<std::filesystem::path> prepareSampleCsvFile(const std::filesystem::path& supportFolder) {
    const auto folder = supportFolder / "ftx";
    const auto path = folder / std::string(kFileName);
    std::error_code ec;
    // The error code keeps this call from throwing on a file system error. It is not read, because
    // a missing folder makes opening the file fail, and the stream test below reports that.
    std::filesystem::create_directories(folder, ec);
    // Binary mode keeps the line ends as "\n" on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto text = sampleCsv();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing first makes a failed write, such as on a full disk, show in the stream's state
    // before it is tested.
    out.flush();
    if (!out) {
        std::cerr << "Could not prepare the tour's sample file " << path.string() << std::endl;
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> prepareSampleCsvFile() { return prepareSampleCsvFile(appSupportFolder()); }

}  // namespace fernhollow::FtxSampleData
