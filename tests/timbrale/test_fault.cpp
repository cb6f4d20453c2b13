/*
 * Checks that a Result or Status either succeeds or carries a fault with its kind and text, and
 * that the kind alone decides the exit status.
 */
#include "timbrale/fault.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Fault, AResultHoldsAValueOrTheFaultWithItsKind) {
  const Result<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);

  // The helper is not told the value type; what it returns converts to Result<int> here, as
  // output_fault's does to Status below.
  const Result<int> refused = usage_fault("program '1x': not a number from 0 to 99");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.fault().kind, FaultKind::Usage);
  EXPECT_EQ(refused.error(), "program '1x': not a number from 0 to 99");

  // A text value is not taken for a fault's text.
  const Result<std::string> text = std::string("fine");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "fine");

  // A Status made without arguments already means success.
  const Status done;
  EXPECT_TRUE(done.ok());
  const Status failed = output_fault("out.syx: No space left on device");
  EXPECT_EQ(failed.fault().kind, FaultKind::Output);
}

TEST(Fault, AUsageErrorEndsWithTwoAndAFailureOnTheWayInOrOutWithOne) {
  EXPECT_EQ(exit_status(FaultKind::Usage), 2);
  EXPECT_EQ(exit_status(FaultKind::Input), 1);
  EXPECT_EQ(exit_status(FaultKind::Output), 1);
}

}  // namespace
