/*
 * Keeps, for each upper-cased name, a stack of bindings tagged with the depth of the frame that
 * made them; the last binding is the visible one, and a depth-0 binding kept at the front is the
 * public. Each frame records in created_ the names it made private, and leaveFrame pops exactly
 * those bindings, so frames must be left in the reverse order they were entered. assign falls back
 * to makePrivate when no binding exists.
 */
#include "platform/runtime/variables.h"

#include <algorithm>

namespace pos {

int Variables::enterFrame() {
  ++depth_;
  created_.emplace_back();
  return depth_;
}

void Variables::leaveFrame() {
  if (depth_ == 0) return;
  for (const auto& name : created_.back()) {
    auto it = vars_.find(name);
    // A name release() already emptied is gone from vars_, so it is skipped.
    if (it == vars_.end()) continue;
    auto& stack = it->second;
    // Privates of this frame sit on top of the stack of that name.
    while (!stack.empty() && stack.back().depth == depth_) stack.pop_back();
    if (stack.empty()) vars_.erase(it);
  }
  created_.pop_back();
  --depth_;
}

Value* Variables::find(std::string_view name) {
  auto it = vars_.find(upper(name));
  if (it == vars_.end() || it->second.empty()) return nullptr;
  return &it->second.back().value;
}

Value& Variables::makePrivate(std::string_view name, Value v) {
  std::string key = upper(name);
  auto& stack = vars_[key];
  // Reusing the top binding of this frame keeps at most one binding per name per frame, matching
  // the single entry pushed into created_.
  if (!stack.empty() && stack.back().depth == depth_ && depth_ > 0) {
    stack.back().value = std::move(v);
    return stack.back().value;
  }
  if (depth_ == 0) {
    // Outside every routine a private is program-wide.
    if (stack.empty() || stack.front().depth != 0) stack.insert(stack.begin(), Binding{0, Value()});
    stack.front().value = std::move(v);
    return stack.front().value;
  }
  stack.push_back(Binding{depth_, std::move(v)});
  created_.back().push_back(key);
  return stack.back().value;
}

Value& Variables::makePublic(std::string_view name) {
  auto& stack = vars_[upper(name)];
  if (stack.empty() || stack.front().depth != 0) stack.insert(stack.begin(), Binding{0, Value(false)});
  return stack.front().value;
}

Value& Variables::assign(std::string_view name, Value v) {
  if (Value* cur = find(name)) {
    *cur = std::move(v);
    return *cur;
  }
  return makePrivate(name, std::move(v));
}

void Variables::release(std::string_view name) {
  auto it = vars_.find(upper(name));
  if (it == vars_.end() || it->second.empty()) return;
  // Pops the top binding whatever its depth, so it can remove a caller's private or the public.
  it->second.pop_back();
  if (it->second.empty()) vars_.erase(it);
}

}  // namespace pos
