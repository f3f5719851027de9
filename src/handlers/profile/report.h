#pragma once

// The report to moderation: POST <api>/api/reports with the session token and the JSON body
// {target_type, target_id, reason}. Any 2xx is success (the body is not read). A refusal's
// sentence is the body's "error" text, else "Falha ao enviar a denúncia"; a request that is not
// sent fails with "Não foi possível enviar a denúncia". Blocking; nothing is logged.

#include <string>
#include <string_view>

#include "base/error.h"

namespace halvolauncher::handlers::profile {

inline constexpr std::string_view kReportNotSent = "Não foi possível enviar a denúncia";
inline constexpr std::string_view kReportRefused = "Falha ao enviar a denúncia";

base::Status submit_report(const std::string& api_url, const std::string& token,
                           std::string_view target_type, std::string_view target_id,
                           std::string_view reason);

}  // namespace halvolauncher::handlers::profile
