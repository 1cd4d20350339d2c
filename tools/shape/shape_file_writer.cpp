#include "shape_file_writer.h"

#include "core/files/ByteOrder.h"

namespace shapetool {

std::vector<uint8_t> WriteShpFile(const std::vector<ShpEntry>& entries) {
    size_t directory = 16;
    for (const ShpEntry& entry : entries) {
        directory += 8 + entry.name.size() + 1;
    }
    std::vector<uint8_t> file((directory + 31) / 32 * 32, 0);
    file[0] = 'S';
    file[1] = 'h';
    file[2] = 'p';
    file[3] = '1';
    JX::Endian::big_put(&file[8], entries.size(), 4);
    size_t record = 16;
    for (const ShpEntry& entry : entries) {
        const size_t offset = file.size();
        JX::Endian::big_put(&file[record], offset, 4);
        JX::Endian::big_put(&file[record + 4], entry.bytes.size(), 4);
        std::copy(entry.name.begin(), entry.name.end(), file.begin() + record + 8);
        record += 8 + entry.name.size() + 1;
        file.insert(file.end(), entry.bytes.begin(), entry.bytes.end());
        file.resize((file.size() + 31) / 32 * 32, 0);
    }
    JX::Endian::big_put(&file[4], file.size(), 4);
    return file;
}

}  // namespace shapetool
