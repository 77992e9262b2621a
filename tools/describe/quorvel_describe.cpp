// Writes what the descriptions make, for the build and for generators in other languages:
//   quorvel_describe --write DIR        every output's JSON Schema as DIR/NAME.schema.json
//   quorvel_describe --check DIR        whether DIR holds exactly those files, byte for byte
//   quorvel_describe --descriptions     the descriptions as one JSON document, on stdout
//   quorvel_describe --schema NAME      one output's schema, on stdout
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "quorvel/describe/descriptions.hpp"
#include "quorvel/error.hpp"

namespace {

namespace fs = std::filesystem;

std::string FileName(std::string_view output) { return std::string(output) + ".schema.json"; }

int Write(const fs::path& dir) {
  fs::create_directories(dir);
  for (const Quorvel::OutputDescription& output : Quorvel::Outputs()) {
    const fs::path path = dir / FileName(output.Name);
    const std::string schema = Quorvel::JsonSchemaOf(output.Name);
    // Left alone when it holds the schema already, so that what depends on it is not remade.
    std::ifstream in(path, std::ios::binary);
    if (in && std::string(std::istreambuf_iterator<char>(in), {}) == schema) continue;
    in.close();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << schema;
    if (!out.flush()) {
      std::cerr << "quorvel_describe: cannot write " << path.string() << '\n';
      return 1;
    }
  }
  return 0;
}

int Check(const fs::path& dir) {
  int status = 0;
  std::set<std::string> made;
  for (const Quorvel::OutputDescription& output : Quorvel::Outputs()) {
    const std::string name = FileName(output.Name);
    made.insert(name);
    std::ifstream in(dir / name, std::ios::binary);
    if (!in) {
      std::cerr << (dir / name).string() << ": missing\n";
      status = 1;
    } else if (std::string(std::istreambuf_iterator<char>(in), {}) !=
               Quorvel::JsonSchemaOf(output.Name)) {
      std::cerr << (dir / name).string() << ": not what the descriptions make\n";
      status = 1;
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (made.count(entry.path().filename().string()) == 0) {
      std::cerr << entry.path().string() << ": made from no description\n";
      status = 1;
    }
  }
  if (status != 0) {
    std::cerr << "quorvel_describe: run quorvel_describe --write " << dir.string()
              << " and commit the files\n";
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 || argc == 2 ? argv[1] : "";
  try {
    if (what == "--write" && argc == 3) return Write(argv[2]);
    if (what == "--check" && argc == 3) return Check(argv[2]);
    if (what == "--schema" && argc == 3) {
      std::cout << Quorvel::JsonSchemaOf(argv[2]);
      return 0;
    }
    if (what == "--descriptions" && argc == 2) {
      std::cout << Quorvel::DescriptionsJson();
      return 0;
    }
  } catch (const std::exception& error) {
    std::cerr << "quorvel_describe: " << error.what() << '\n';
    return 1;
  }
  std::cerr
      << "usage: quorvel_describe --write DIR | --check DIR | --descriptions | --schema NAME\n";
  return 2;
}
