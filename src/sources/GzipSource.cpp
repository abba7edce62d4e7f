#include "sources/GzipSource.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>

#include "base/Problem.h"

namespace tallyrook {

GzipSource::GzipSource(std::unique_ptr<ByteSource> input)
    : Decompressor(std::move(input)), state_(std::make_unique<inflate_state>()) {
    isal_inflate_init(state_.get());
}

GzipSource::~GzipSource() = default;

size_t GzipSource::Decode(char* buf, size_t n, ReadFailure& failure) {
    inflate_state& st = *state_;
    size_t made = 0;
    while (made < n) {
        if (!FillInput(failure)) {
            // The input's end is the data's end only between members.
            if (!failure && !betweenMembers_) failure.Reason = DataReason::CutGzip;
            return made;
        }
        if (betweenMembers_) {
            if (in_[0] == 0) {  // padding
                while (inLeft_ > 0 && *in_ == 0) {
                    ++in_;
                    --inLeft_;
                }
                continue;
            }
            if (in_[0] != 0x1F) {  // neither a member nor padding
                failure.Reason = DataReason::CorruptGzip;
                return made;
            }
            isal_inflate_reset(&st);
            st.crc_flag = ISAL_GZIP;  // header and trailer read, the check value verified
            betweenMembers_ = false;
        }
        st.next_in = const_cast<unsigned char*>(in_);
        st.avail_in = static_cast<uint32_t>(inLeft_);
        st.next_out = reinterpret_cast<unsigned char*>(buf + made);
        const size_t room = std::min<size_t>(n - made, UINT32_MAX);
        st.avail_out = static_cast<uint32_t>(room);
        const unsigned char* const before = in_;
        const int result = isal_inflate(&st);
        made += room - st.avail_out;
        // At a member's end the bytes it read ahead are given back: in_ may
        // step back, over bytes of an earlier read too (kHistory keeps them).
        in_ = st.next_in;
        inLeft_ = st.avail_in;
        if (result != ISAL_DECOMP_OK) {
            failure.Reason = DataReason::CorruptGzip;
            return made;
        }
        if (st.block_state == ISAL_BLOCK_FINISH) {
            betweenMembers_ = true;
        } else if (in_ == before && room == st.avail_out) {
            failure.Reason = DataReason::CorruptGzip;  // no step forward: never loop on it
            return made;
        }
    }
    return made;
}

}  // namespace tallyrook
