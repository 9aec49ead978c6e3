// The offload layer of a host without coprocessors: sessions never open; the
// registration tables and the clean-up stack keep their rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "offload/offload.h"

namespace {

TEST(OffloadHost, SessionsNeverOpen) {
  qvn::ao_session s;
  std::memset(&s, 0x55, sizeof s);
  EXPECT_NE(qvn::ao_session_begin(&s, "qvn_malloc", 1), 0);
  EXPECT_STREQ(s.routine, "qvn_malloc");
  EXPECT_EQ(s.open, 0);
  std::string longer(300, 'x');
  EXPECT_NE(qvn::ao_session_begin(&s, longer.c_str(), 0), 0);
  EXPECT_EQ(std::strlen(s.routine), sizeof s.routine - 1);  // cut, terminated
  EXPECT_EQ(qvn::ao_session_end(&s), -1);
  EXPECT_EQ(qvn::ao_node_count(), 0);
}

TEST(OffloadHost, RegistrationTableRules) {
  const int32_t node = 3;
  EXPECT_EQ(qvn::ao_buffer_register(0, 100, node), -1);
  EXPECT_EQ(qvn::ao_buffer_register(0x1000, 0, node), -1);
  EXPECT_EQ(qvn::ao_buffer_register(0x1000, 100, -1), -1);
  EXPECT_EQ(qvn::ao_buffer_register(0x1000, 100, qvn::ao_max_node + 1), -1);
  EXPECT_EQ(qvn::ao_buffer_register(UINT64_MAX - 10, 100, node), -1);  // wraps

  ASSERT_EQ(qvn::ao_buffer_register(0x1000, 0x100, node), 0);
  EXPECT_EQ(qvn::ao_buffer_register(0x1000, 0x100, node), -1);  // same range
  EXPECT_EQ(qvn::ao_buffer_register(0x10FF, 1, node), -1);      // last byte
  EXPECT_EQ(qvn::ao_buffer_register(0xF00, 0x101, node), -1);   // reaches the first byte
  EXPECT_EQ(qvn::ao_buffer_register(0x800, 0x1000, node), -1);  // covers it
  EXPECT_EQ(qvn::ao_buffer_register(0x1000, 0x100, node + 1), 0);  // other node's table
  EXPECT_EQ(qvn::ao_buffer_register(0x1100, 0x100, node), 0);   // adjacent
  EXPECT_EQ(qvn::ao_buffer_register(0xF00, 0x100, node), 0);    // adjacent below

  // Fill the table: 64 entries in all.
  for (uint64_t i = 3; i < qvn::ao_table_entries; ++i)
    ASSERT_EQ(qvn::ao_buffer_register(0x100000 + i * 0x1000, 0x10, node), 0) << i;
  EXPECT_EQ(qvn::ao_buffer_register(0x900000, 0x10, node), -1);  // full

  EXPECT_EQ(qvn::ao_buffer_unregister(0x123456, node), 0);  // unknown: ignored
  EXPECT_EQ(qvn::ao_buffer_register(0x900000, 0x10, node), -1);
  EXPECT_EQ(qvn::ao_buffer_unregister(0x1000, node), 0);
  EXPECT_EQ(qvn::ao_buffer_register(0x900000, 0x10, node), 0);  // room again
  EXPECT_EQ(qvn::ao_buffer_register(0x1000, 0x100, node), -1);  // full again
}

std::vector<int> g_ran;
void record(void* arg) { g_ran.push_back(*static_cast<int*>(arg)); }

TEST(OffloadHost, ShutdownRunsCleanUpsLastFirstOnce) {
  static int ids[3] = {1, 2, 3};
  for (int& id : ids) ASSERT_EQ(qvn::ao_cleanup_register(record, &id), 0);
  EXPECT_EQ(qvn::ao_cleanup_register(nullptr, nullptr), -1);
  qvn::ao_shutdown();
  EXPECT_EQ(g_ran, (std::vector<int>{3, 2, 1}));
  qvn::ao_shutdown();
  EXPECT_EQ(g_ran.size(), 3u);
  // The stack holds 32 callbacks.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(qvn::ao_cleanup_register(record, &ids[0]), 0);
  EXPECT_EQ(qvn::ao_cleanup_register(record, &ids[0]), -1);
  qvn::ao_shutdown();
  EXPECT_EQ(g_ran.size(), 35u);
}

}  // namespace
