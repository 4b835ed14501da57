// Seeds of the zip container target: packages with clean and infected VBA
// projects (stored and deflated), a macro sheet, a zip inside a zip, an
// encrypted member.
#include "fuzz/fuzz_virus_table.h"
#include "fuzz/seed_documents.h"
#include "tests/support/ooxml_builder.h"
#include "tests/support/zip_builder.h"

namespace zurn::fuzz {

// Builds each seed with the result the container check should report for it. One infected VBA
// project part is reused, so the seeds cover the same project deflated, stored, nested one zip
// deeper and encrypted.
std::vector<SeedDocument> ZipSeeds() {
  using test::ZipMember;
  // The signature is copied into a byte vector because the builders below take vectors.
  const auto& sig = FuzzSignature(kWordSignature);
  const std::vector<uint8_t> signature(sig.begin(), sig.end());
  // Builds a one-module project whose module source wraps the given bytes; passing an empty vector
  // gives the clean project.
  const auto project = [](const std::vector<uint8_t>& s) {
    return test::BuildVbaProjectPart({{"Module1", test::ModuleSource(s)}});
  };
  const auto infected = project(signature);
  const auto docm = test::BuildZip(test::WordPackageParts({{"word/vbaProject.bin", infected}}));
  std::vector<uint8_t> sheet = test::Text("<xm:macrosheet><f>=HALT()</f>");
  // The signature bytes follow the macro-sheet text, so this seed is infected without any VBA
  // project.
  sheet.insert(sheet.end(), signature.begin(), signature.end());
  std::vector<SeedDocument> seeds;
  seeds.push_back({"infected.docm", docm, CheckResult::Infected});
  seeds.push_back({"clean.docm", test::BuildZip(test::WordPackageParts({{"word/vbaProject.bin", project({})}})),
                   CheckResult::Clean});
  seeds.push_back({"stored.docm",
                   test::BuildZip(test::WordPackageParts({{"word/vbaProject.bin", infected, /*deflate=*/false}})),
                   CheckResult::Infected});
  seeds.push_back({"macrosheet.xlsm", test::BuildZip({{"xl/macrosheets/sheet1.xml", sheet}}), CheckResult::Infected});
  // The infected package sits inside another zip, so the expected Infected result requires the
  // check to descend two zip levels.
  seeds.push_back({"nested.zip", test::BuildZip({{"a/b.docm", docm}}), CheckResult::Infected});
  // The member holds the infected project, yet the expected result is NotChecked rather than
  // Infected.
  seeds.push_back({"encrypted.zip", test::BuildZip({{"x.bin", infected, true, /*encrypt=*/true}}),
                   CheckResult::NotChecked});
  return seeds;
}

}  // namespace zurn::fuzz
