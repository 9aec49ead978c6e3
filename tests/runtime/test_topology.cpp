// Threading settings and processor topology.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/cpu.h"
#include "runtime/platform/platform.h"
#include "support/fake_cpu.h"

namespace test_topology {

namespace {

using qvn_test::env_list;

TEST(Threading, ThreadCountIsAlwaysOne) {
  auto r = qvn_test::run_on_cpu(nullptr, [] { std::printf("%d", qvn::thread_count_get()); },
                                {{"QVN_NUM_THREADS", "8"}, {"OMP_NUM_THREADS", "4"}});
  EXPECT_EQ(r.out, "1");
}

struct ranks_case {
  const char* name;
  env_list env;
  int ranks;
};

const ranks_case k_ranks[] = {
    {"nothing_set", {}, -1},
    {"ppn", {{"QVN_MPI_PPN", "4"}}, 4},
    {"ppn_blanks_and_sign", {{"QVN_MPI_PPN", "  +4"}}, 4},
    {"ppn_trailing_text_falls_through", {{"QVN_MPI_PPN", "4x"}, {"Z_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE", "3"}}, 3},
    {"ppn_negative_falls_through", {{"QVN_MPI_PPN", "-1"}, {"OMPI_COMM_WORLD_LOCAL_SIZE", "6"}}, 6},
    {"ppn_zero_falls_through", {{"QVN_MPI_PPN", "0"}, {"MPI_LOCALNRANKS", "5"}}, 5},
    {"ppn_first", {{"QVN_MPI_PPN", "2"}, {"MPI_LOCALNRANKS", "5"}}, 2},
    {"pin_mapping", {{"Z_MPI_PIN_MAPPING", "2:0,1"}}, 2},
    {"pin_mapping_needs_colon", {{"Z_MPI_PIN_MAPPING", "2"}, {"MPI_LOCALNRANKS", "7"}}, 7},
    {"pin_mapping_zero", {{"Z_MPI_PIN_MAPPING", "0:1"}}, -1},
    {"ompi", {{"OMPI_COMM_WORLD_LOCAL_SIZE", "12"}}, 12},
    {"localnranks_zero", {{"MPI_LOCALNRANKS", "0"}}, -1},
    {"localnranks_bad", {{"MPI_LOCALNRANKS", "three"}}, -1},
    {"too_large", {{"QVN_MPI_PPN", "99999999999"}}, -1},
};

class RanksPerNode : public ::testing::TestWithParam<ranks_case> {};

TEST_P(RanksPerNode, FirstVariableThatGivesACount) {
  auto r = qvn_test::run_on_cpu(nullptr, [] { std::printf("%d", qvn::mpi_ranks_per_node_get()); }, GetParam().env);
  EXPECT_EQ(r.out, std::to_string(GetParam().ranks));
}

INSTANTIATE_TEST_SUITE_P(Environments, RanksPerNode, ::testing::ValuesIn(k_ranks), qvn_test::case_name());

TEST(RanksPerNode, NoCountIsAlsoRemembered) {
  auto r = qvn_test::run_on_cpu(nullptr, [] {
    std::printf("%d ", qvn::mpi_ranks_per_node_get());
    setenv("QVN_MPI_PPN", "4", 1);
    std::printf("%d", qvn::mpi_ranks_per_node_get());
  });
  EXPECT_EQ(r.out, "-1 -1");
}

TEST(Topology, CoresPerPackageFromTheSystemsTopology) {
  int32_t cores = 0, packages = 0, logical = 0;
  if (!qvn::plat_topology_query(&cores, &packages, &logical)) GTEST_SKIP() << "the system reports no topology";
  const int expected = cores / packages > 0 ? cores / packages : 1;
  auto r = qvn_test::run_on_cpu(nullptr, [] {
    std::printf("%d %d", qvn::cpu_cores_per_package_get(), qvn::cpu_cores_per_package_get());
  });
  EXPECT_EQ(r.out, std::to_string(expected) + " " + std::to_string(expected));
}

// Two logical processors per core, numbered by APIC id = processor number.
uint32_t apic_of(int cpu) { return static_cast<uint32_t>(cpu); }

TEST(Topology, AffinityProbeCountsCoresAndRestoresTheThread) {
  uint64_t process_mask = 0, system_mask = 0;
  ASSERT_TRUE(qvn::plat_affinity_masks(&process_mask, &system_mask));
  if (process_mask != system_mask) GTEST_SKIP() << "the process may not run on every processor";
  int logical = 0, cores = 0;
  for (int k = 0; k < 64; ++k)
    if (system_mask >> k & 1) {
      ++logical;
      if (k % 2 == 0 || !(system_mask >> (k - 1) & 1)) ++cores;
    }
  qvn_test::fake_cpu c = qvn_test::fake_orvex(qvn_test::orvex_level::avx2);
  qvn_test::fake_add_standard_caches(&c);
  c.leaf1.ebx = (c.leaf1.ebx & ~0x00FF0000u) | (128u << 16);     // 128 logical per package
  c.leaf4[0].eax = (c.leaf4[0].eax & 0x03FFFFFFu) | (63u << 26);  // 64 cores per package
  c.apic_id = apic_of;
  auto r = qvn_test::run_on_cpu(&c, [] {
    cpu_set_t before, after;
    sched_getaffinity(0, sizeof before, &before);
    int32_t p = 0, co = 0, l = 0;
    qvn::cpu_topology_by_affinity(&p, &co, &l);
    sched_getaffinity(0, sizeof after, &after);
    std::printf("%d %d %d %d", p, co, l, CPU_EQUAL(&before, &after) ? 1 : 0);
  });
  EXPECT_EQ(r.out, "1 " + std::to_string(cores) + " " + std::to_string(logical) + " 1");
}

TEST(Topology, AffinityProbeOnAnUndescribedProcessorCountsEachProcessor) {
  // Without the Orvex description every processor is its own package.
  uint64_t process_mask = 0, system_mask = 0;
  ASSERT_TRUE(qvn::plat_affinity_masks(&process_mask, &system_mask));
  if (process_mask != system_mask) GTEST_SKIP() << "the process may not run on every processor";
  qvn_test::fake_cpu c = qvn_test::fake_amd();
  c.apic_id = apic_of;
  auto r = qvn_test::run_on_cpu(&c, [] {
    int32_t p = 0, co = 0, l = 0;
    qvn::cpu_topology_by_affinity(&p, &co, &l);
    std::printf("%d %d %d", p, co, l);
  });
  const std::string n = std::to_string(__builtin_popcountll(system_mask));
  EXPECT_EQ(r.out, n + " " + n + " " + n);
}

}  // namespace

}  // namespace test_topology
