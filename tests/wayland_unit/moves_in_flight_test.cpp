// The portal route's own moves against the screen cast's lagging cursor
// metadata: each tap goes on from where Lorvex put the pointer while the cast
// still tells the place before, and a place only another hand can have put it
// at is the truth at once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/moves_in_flight.h"

namespace lorvex::wayland {
namespace {

struct Step {
  enum What { kSent, kTold, kForget } what;
  PointerPlace at;
  std::vector<PointerPlace> was;     // kSent only
  std::optional<PointerPlace> then;  // where the pointer is after the step; none: the cast's
};

Step Sent(PointerPlace to, std::vector<PointerPlace> was, std::optional<PointerPlace> then) {
  return {Step::kSent, to, std::move(was), then};
}
Step Told(PointerPlace at, std::optional<PointerPlace> then) { return {Step::kTold, at, {}, then}; }

struct FlightCase {
  const char* name;
  std::vector<Step> steps;
};

constexpr PointerPlace k10{10, 10}, k11{11, 10}, k12{12, 10}, k9{9, 10}, kMouse{300, 200};
constexpr std::nullopt_t kCast = std::nullopt;

const FlightCase kFlightCases[] = {
    {"NothingToldYet", {Sent(k11, {k10}, k11)}},
    // The fault seen on GNOME 48: the cast told the old place once more after
    // the move was sent, and the next tap started from it.
    {"TheOldPlaceToldAgainIsStale", {Sent(k11, {k10}, k11), Told(k10, k11), Told(k10, k11)}},
    {"TheCastShowsTheMove", {Sent(k11, {k10}, k11), Told(k10, k11), Told(k11, kCast)}},
    {"AMouseMoveMeanwhileIsTheTruth", {Sent(k11, {k10}, k11), Told(kMouse, kCast)}},
    // Put back by the mouse where it was: after the cast showed the move, the
    // old place can only be the mouse's.
    {"TheMouseBackAtTheOldPlaceAfterTheMoveShowed",
     {Sent(k11, {k10}, k11), Told(k11, kCast), Told(k10, kCast)}},
    {"TwoTapsBeforeTheCastShowsEither",
     {Sent(k11, {k10}, k11), Sent(k12, {k11, k10}, k12), Told(k10, k12), Told(k11, k12),
      Told(k11, k12), Told(k12, kCast)}},
    {"AfterAnEarlierMoveShowedThePlaceBeforeItIsTheMouses",
     {Sent(k11, {k10}, k11), Sent(k12, {k11, k10}, k12), Told(k11, k12), Told(k10, kCast)}},
    // Right then Left before the cast showed either: the place both started
    // from is where the pointer ends.
    {"BackAndForth", {Sent(k11, {k10}, k11), Sent(k10, {k11, k10}, k10), Told(k10, kCast)}},
    {"ANewMoveAfterTheLastShowed",
     {Sent(k11, {k10}, k11), Told(k11, kCast), Sent(k12, {k11}, k12), Told(k11, k12),
      Told(k12, kCast)}},
    {"AMouseMoveBetweenTwoTaps",
     {Sent(k11, {k10}, k11), Told(kMouse, kCast),
      Sent({301, 200}, {kMouse}, PointerPlace{301, 200}), Told(k11, kCast)}},
    {"Forgotten", {Sent(k9, {k10}, k9), {Step::kForget, {}, {}, kCast}, Told(k10, kCast)}},
};

std::string Text(std::optional<PointerPlace> p) {
  return p ? std::to_string(p->x) + "," + std::to_string(p->y) : "the cast's";
}

class MovesInFlightTest : public ::testing::TestWithParam<FlightCase> {};

TEST_P(MovesInFlightTest, WhereThePointerIs) {
  MovesInFlight moves;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.what) {
      case Step::kSent:
        moves.Sent(step.at, step.was);
        break;
      case Step::kTold:
        moves.Told(step.at);
        break;
      case Step::kForget:
        moves.Forget();
        break;
    }
    PointerPlace at;
    const bool pending = moves.Pending(at);
    EXPECT_EQ(pending ? Text(at) : Text(std::nullopt), Text(step.then)) << "after step " << index;
    ++index;
  }
}

std::string FlightName(const ::testing::TestParamInfo<FlightCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Portal, MovesInFlightTest, ::testing::ValuesIn(kFlightCases), FlightName);

}  // namespace
}  // namespace lorvex::wayland
