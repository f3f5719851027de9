#pragma once

// The inbox of the signed-in account.

#include <memory>
#include <string>

#include "ui/post.h"

namespace halvolauncher::ui {
class MainWindow;
}

namespace halvolauncher {

class InboxService {
 public:
  virtual ~InboxService() = default;
  // Blocking pool, after a valid session: the inbox emptied and loaded with the token.
  virtual void inbox_refresh(const std::string& api_url, const std::string& token,
                             ui::Weak<ui::MainWindow> main) = 0;
};

// The stand-in a context holds until start-up wires the inbox in (its member logs once that it
// ran unwired and does nothing), and whether `service` is that stand-in itself.
std::shared_ptr<InboxService> unwired_inbox();
bool is_unwired(const InboxService& service);

}  // namespace halvolauncher
