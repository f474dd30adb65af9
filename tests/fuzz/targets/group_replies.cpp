// The list-group readers of the group-protocol families: each read request
// is answered with the next piece of the input, as a reply of the length the
// reader asked for (the transport lets no other length through).
//
// Input: a model byte, then for each group read one byte (odd: the receiver
// answers) and, when answered, the reply's bytes.
#include <memory>

#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "receiver/families/KY80.h"
#include "support/KZTestReceiver.h"

namespace {

const uint8_t kMac[6] = {0x02, 0x14, 0x37, 0x00, 0x00, 0x21};

template <class Model>
class RepliedModel : public Model {
public:
    RepliedModel(FuzzInput& input, const uint8_t* packet) : Model(packet), input_(input) {}

    bool requestGroup(int, uint16_t, int, std::vector<uint8_t>* reply, int replyLength) override
    {
        if ((input_.u8() & 1) == 0)
            return false;
        const std::vector<uint8_t> bytes = input_.take(static_cast<size_t>(replyLength));
        reply->assign(static_cast<size_t>(replyLength), 0);
        std::copy(bytes.begin(), bytes.end(), reply->begin());
        return true;
    }

private:
    FuzzInput& input_;
};

template <class Model>
void readGroups(FuzzInput& input, const std::vector<uint8_t>& status)
{
    RepliedModel<Model> receiver(input, status.data());
    (void)receiver.readLists();
    walkReceiverValues(receiver);
}

std::vector<uint8_t> k80Status()
{
    std::vector<uint8_t> packet(STATUS_PACKET_SIZE, 0);
    packet[32] = 0x90;
    std::copy(kMac, kMac + 6, packet.begin() + 4);
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    switch (input.u8() % 2) {
    case 0:
        readGroups<KZTestReceiver>(input, KZTestReceiver::statusReply(kMac));
        break;
    case 1:
        readGroups<KY80>(input, k80Status());
        break;
    }
    return 0;
}
