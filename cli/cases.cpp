// SPDX-License-Identifier: GPL-3.0-or-later
#include "cases.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "flight_csv.h"

namespace cli {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

std::string Quoted(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += text;
    quoted += '\'';
    return quoted;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trimmed(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) return fields;
        start = comma + 1;
    }
}

// A value as a program wrote it: the float64 nearest to its decimal text.
bool ReadNumber(std::string_view text, double& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

bool ReadAndClose(std::FILE* file, std::string& text) {
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    const bool read = !std::ferror(file);
    const int error = errno;
    std::fclose(file);
    errno = error;
    return read;
}

}  // namespace

std::string ReadCases(const std::string& path, study::Cases& cases) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return "--cases: cannot read " + path;
    // A folder opens, and fails at its first read.
    if (!ReadAndClose(file, text)) return "--cases: cannot read " + path + ": " + std::strerror(errno);
    // As spreadsheets begin their UTF-8.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);

    cases = {};
    const std::string where = "--cases " + path + " line ";
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string at = where + std::to_string(lineNumber) + ": ";
        if (Trimmed(line).empty()) {
            // Blank lines may end the file, not split it.
            if (text.find_first_not_of(" \t\r\n", start) == std::string::npos) break;
            return at + "an empty line";
        }
        const std::vector<std::string_view> fields = Fields(line);
        if (cases.options.empty()) {
            for (const std::string_view name : fields) {
                const study::FlightOption* option = study::FindFlightOptionOrColumn(name);
                if (!option) return at + Quoted(name) + " is not a flight option";
                if (option->kind == study::OptionKind::Choice || option->kind == study::OptionKind::Pair)
                    return at + "the " + option->name + " is not a column: give --" + option->name +
                           ", one list for each " +
                           (option == study::FindFlightOption("steering") ? "law" : option->name);
                for (const study::FlightOption* earlier : cases.options)
                    if (earlier == option) return at + Quoted(name) + " is named twice";
                cases.options.push_back(option);
            }
            continue;
        }
        if (fields.size() != cases.options.size())
            return at + std::to_string(fields.size()) + " values, not " + std::to_string(cases.options.size());
        study::FlightSetup probe;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::string shown = Quoted(fields[k]);
            double value = 0;
            if (!ReadNumber(fields[k], value)) return at + cases.options[k]->name + " is not a number: " + shown;
            if (std::string error = study::SetFlightOption(probe, *cases.options[k], value, shown); !error.empty())
                return at + error;
            cases.values.push_back(value);
        }
    }
    if (cases.options.empty()) return where + "1: no header of flight options";
    if (cases.size() == 0) return where + std::to_string(lineNumber + 1) + ": no flights after the header";
    return {};
}

}  // namespace cli
