#pragma once
// Runs a step that may never return (a library held for good) on a thread of its own, so that the
// test fails instead of hanging. The thread keeps what the step holds when it does not return: a
// test must hand it shared what it uses, so that nothing is freed under it.
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace zarn::test {

// The step's result, or nothing when it did not come within `garde`.
template <class F>
auto dans_le_temps(F f, std::chrono::seconds garde) -> std::optional<decltype(f())> {
  auto promesse = std::make_shared<std::promise<decltype(f())>>();
  auto issue = promesse->get_future();
  std::thread([f = std::move(f), promesse]() mutable { promesse->set_value(f()); }).detach();
  if (issue.wait_for(garde) != std::future_status::ready) return std::nullopt;
  return issue.get();
}

}  // namespace zarn::test
