#include "platform/runtime/hot_keys.h"

namespace pos {

void HotKeys::set(int code, Action action) {
  if (action) {
    bound_[code] = std::move(action);
  } else {
    bound_.erase(code);
  }
}

bool HotKeys::run(const HotKeyCall& call) {
  auto it = bound_.find(call.key);
  if (it == bound_.end()) return false;
  Action action = it->second;  // a copy: the action may rebind its own key
  action(call);
  return true;
}

}  // namespace pos
