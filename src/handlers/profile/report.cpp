#include "handlers/profile/report.h"

#include "base/json.h"
#include "core/auth/calls.h"

namespace halvolauncher::handlers::profile {

base::Status submit_report(const std::string& api_url, const std::string& token,
                           std::string_view target_type, std::string_view target_id,
                           std::string_view reason) {
  namespace calls = core::auth;
  calls::Call call{
      "POST", "/api/reports", token,
      nlohmann::json{{"target_type", target_type}, {"target_id", target_id}, {"reason", reason}},
      std::nullopt};
  auto sent = calls::AuthClient(api_url).send(call, kReportNotSent);
  if (!sent) return base::fail(std::string(kReportNotSent), sent.error());
  if (sent->success()) return {};
  if (sent->body)
    if (auto answer = base::json::read<calls::ApiErrorResponse>(*sent->body);
        answer && answer->error && !answer->error->empty())
      return base::fail(*answer->error);
  return base::fail(std::string(kReportRefused));
}

}  // namespace halvolauncher::handlers::profile
