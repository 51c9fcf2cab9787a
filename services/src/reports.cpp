/*
 * Writes analytics events and ad revenue as JSON, one object per line. Both reporters build a line
 * and pass it to JsonLinesFile::append(), whose mutex keeps lines from different threads whole.
 * The first failure is logged once and ends writing for that object.
 */
#include "services/reports.hpp"

#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace svc {

void JsonLinesFile::append(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (failed_ || file_.empty()) return;  // no file: a run that writes nothing (--no-save)
    // Opened at the first line, so a run without reports creates no file; append mode keeps
    // earlier lines.
    if (!out_.is_open()) out_.open(file_, std::ios::out | std::ios::app | std::ios::binary);
    if (out_.is_open()) {
        out_ << line << '\n';
        // Flushing each line brings a write error to light in the check below.
        out_.flush();
    }
    if (!out_.is_open() || !out_) {
        failed_ = true;
        eng::log::warn("Reports cannot be written to " + file_.string() +
                       "; later reports for it are dropped");
    }
}

// Ordered objects, so the lines keep the order in which the game gave the values.
void FileAnalytics::log_event(const std::string& name,
                              const std::vector<EventParameter>& parameters) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    // A repeated parameter name keeps its first place but takes the last value.
    for (const EventParameter& p : parameters)
        std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
    nlohmann::ordered_json line;
    line["event"] = name;
    line["parameters"] = std::move(params);
    // Indent -1 keeps the object on one line, and invalid UTF-8 is replaced instead of throwing.
    out_.append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void FileAttribution::track_ad_revenue(const AdRevenueReport& r) {
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();
    for (const auto& [k, v] : r.extras) extras[k] = v;
    nlohmann::ordered_json report;
    report["network"] = r.network_name;
    report["mediation_network"] = r.mediation_network;
    report["revenue"] = r.revenue;
    report["currency"] = r.currency;
    report["extras"] = std::move(extras);
    nlohmann::ordered_json line;
    line["ad_revenue"] = std::move(report);
    out_.append(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace svc
