// The logical animations of the game: the play attributes of each one and
// its variant rows (a game animation, a weight and the characters it may
// play on). Generated once from the design tables; the names are kept as
// comments beside the game-animation numbers.

#include "characters/anim/AIAnimEventMap.h"

// clang-format off
const tAnimPlayAttr cAIAnimEventMap::AnimPlayAttr[kAIAnimCount] = {
    {1, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 0
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 1
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 2
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 3
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 4
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 5
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 6
    {7, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 7
    {7, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 8
    {7, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 9
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 10
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 11
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 12
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 13
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 14
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 15
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 16
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 17
    {12, kUpdateCycle, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 18
    {7, kUpdateFwd, kExpireIntoTrans, 3, 0.23f, 0.0f, 0.0f},  // 19
    {7, kUpdateFwd, kExpireIntoTrans, 3, 0.23f, 0.0f, 0.0f},  // 20
    {7, kUpdateFwd, kExpireIntoTrans, 3, 0.23f, 0.0f, 0.0f},  // 21
    {7, kUpdateFwd, kExpireIntoTrans, 3, 0.23f, 0.0f, 0.0f},  // 22
    {7, kUpdateFwd, kExpireIntoTrans, 3, 0.23f, 0.0f, 0.0f},  // 23
    {7, kUpdateFwd, kExpireIntoTrans, 3, 0.23f, 0.0f, 0.0f},  // 24
    {8, kUpdateHoldLast, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 25
    {8, kUpdateHoldLast, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 26
    {8, kUpdateHoldLast, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 27
    {8, kUpdateHoldLast, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 28
    {8, kUpdateHoldLast, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 29
    {8, kUpdateHoldLast, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 30
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 31
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 32
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 33
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 34
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 35
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 36
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 37
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 38
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 39
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 40
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 41
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 42
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 43
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 44
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 45
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 46
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 47
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 48
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 49
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 50
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 51
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 52
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 53
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 54
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 55
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 56
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 57
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 58
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 59
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 60
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 61
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 62
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 63
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 64
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 65
    {9, kUpdateHoldLast, kExpireHookEnding, 3, 0.23f, 0.0f, 0.0f},  // 66
    {0, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 67
    {0, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 68
    {0, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 69
    {2, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 70
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 71
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 72
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 73
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 74
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 75
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 76
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 77
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 78
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 79
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 80
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 81
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 82
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 83
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 84
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 85
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 86
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 87
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 88
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 89
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 90
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 91
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 92
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 93
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 94
    {4, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 95
    {4, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 96
    {4, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 97
    {4, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 98
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 99
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 100
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 101
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 102
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 103
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 104
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 105
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 106
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 107
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 108
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 109
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 110
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 111
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 112
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 113
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 114
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 115
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 116
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 117
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 118
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 119
    {15, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 120
    {15, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 121
    {15, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 122
    {15, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 123
    {15, kUpdateFwd, 6, 3, 0.23f, 0.0f, 0.0f},  // 124
    {15, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 125
    {16, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 126
    {16, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 127
    {16, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 128
    {16, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 129
    {16, kUpdateFwd, 5, 3, 0.23f, 0.0f, 0.0f},  // 130
    {0, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 131
    {0, kUpdateCycle, kExpireNop, 1, 0.23f, 0.23f, 0.0f},  // 132
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 133
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 134
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 135
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 136
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 137
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 138
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 139
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 140
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 141
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 142
    {0, kUpdateCycle, kExpireIntoIdle, 2, 0.035f, 0.0f, 0.035f},  // 143
    {12, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 144
    {12, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 145
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 146
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 147
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 148
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 149
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 150
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 151
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 152
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 153
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 154
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 155
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 156
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 157
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 158
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 159
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 160
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 161
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 162
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 163
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 164
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 165
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 166
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 167
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 168
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 169
    {3, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 170
    {9, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 171
    {9, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 172
    {9, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 173
    {9, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 174
    {5, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 175
    {5, kUpdateHoldLast, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 176
    {5, kUpdateHoldLast, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 177
    {5, kUpdateHoldLast, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 178
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 179
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 180
    {5, kUpdateFwd, kExpireIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 181
    {5, kUpdateCycle, kExpireNop, 3, 0.23f, 0.0f, 0.0f},  // 182
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 183
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 184
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 185
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 186
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 187
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 188
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 189
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 190
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 191
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 192
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 193
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 194
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 195
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 196
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 197
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 198
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 199
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 200
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 201
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 202
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 203
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 204
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 205
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 206
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 207
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 208
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 209
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 210
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 211
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 212
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 213
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 214
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 215
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 216
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 217
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 218
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 219
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 220
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 221
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 222
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 223
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 224
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 225
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 226
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 227
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 228
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 229
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 230
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 231
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 232
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 233
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 234
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 235
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 236
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 237
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 238
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 239
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 240
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 241
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 242
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 243
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 244
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 245
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 246
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 247
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 248
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 249
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 250
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 251
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 252
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 253
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 254
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 255
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 256
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 257
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 258
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 259
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 260
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 261
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 262
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 263
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 264
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 265
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 266
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 267
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 268
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 269
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 270
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 271
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 272
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 273
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 274
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 275
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 276
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 277
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 278
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 279
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 280
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 281
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 282
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 283
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 284
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 285
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 286
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 287
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 288
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 289
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 290
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 291
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 292
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 293
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 294
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 295
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 296
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 297
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 298
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 299
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 300
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 301
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 302
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 303
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 304
    {0, kUpdateFwd, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 305
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 306
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 307
    {12, kUpdateCycle, kExpireCsIntoIdle, 3, 0.23f, 0.0f, 0.0f},  // 308
};

const tAnimProbVar cAIAnimEventMap::AnimProbVar[kAnimProbVarCount] = {
    {45, 100, 0x517},  // 0 GIRL_BROKEN
    {281, 100, 0x2a8},  // 0 GUY_BROKEN
    {46, 100, 0x517},  // 1 GIRL_IDLE_BREATH_STUNNED
    {282, 100, 0x2a8},  // 1 GUY_IDLE_BREATH_STUNNED
    {47, 100, 0x517},  // 2 GIRL_IDLE_BREATH_ANGRY
    {283, 100, 0x2a8},  // 2 GUY_IDLE_BREATH_ANGRY
    {48, 100, 0x517},  // 3 GIRL_IDLE_BREATH_NORMAL
    {284, 100, 0x2a8},  // 3 GUY_IDLE_BREATH_NORMAL
    {49, 100, 0x517},  // 4 GIRL_IDLE_HIP
    {285, 100, 0x2a8},  // 4 GUY_IDLE_HIP
    {50, 100, 0x517},  // 5 GIRL_IDLE_POP
    {286, 100, 0x2a8},  // 5 GUY_IDLE_POP
    {51, 100, 0x517},  // 6 GIRL_IDLE_TECK
    {287, 100, 0x2a8},  // 6 GUY_IDLE_TECK
    {52, 100, 0x517},  // 7 GIRL_IDLE_HIP_TRANS
    {288, 100, 0x2a8},  // 7 GUY_IDLE_HIP_TRANS
    {53, 100, 0x517},  // 8 GIRL_IDLE_POP_TRANS
    {289, 100, 0x2a8},  // 8 GUY_IDLE_POP_TRANS
    {54, 100, 0x517},  // 9 GIRL_IDLE_TECK_TRANS
    {290, 100, 0x2a8},  // 9 GUY_IDLE_TECK_TRANS
    {55, 100, 0x517},  // 10 GIRL_IDLE_INTRO_HIP_TO_STUNNED
    {291, 100, 0x2a8},  // 10 GUY_IDLE_INTRO_HIP_TO_STUNNED
    {56, 100, 0x517},  // 11 GIRL_IDLE_INTRO_HIP_TO_ANGRY
    {292, 100, 0x2a8},  // 11 GUY_IDLE_INTRO_HIP_TO_ANGRY
    {57, 100, 0x517},  // 12 GIRL_IDLE_INTRO_HIP_TO_NORMAL
    {293, 100, 0x2a8},  // 12 GUY_IDLE_INTRO_HIP_TO_NORMAL
    {58, 100, 0x517},  // 13 GIRL_IDLE_INTRO_POP_TO_STUNNED
    {294, 100, 0x2a8},  // 13 GUY_IDLE_INTRO_POP_TO_STUNNED
    {59, 100, 0x517},  // 14 GIRL_IDLE_INTRO_POP_TO_ANGRY
    {295, 100, 0x2a8},  // 14 GUY_IDLE_INTRO_POP_TO_ANGRY
    {60, 100, 0x517},  // 15 GIRL_IDLE_INTRO_POP_TO_NORMAL
    {296, 100, 0x2a8},  // 15 GUY_IDLE_INTRO_POP_TO_NORMAL
    {61, 100, 0x517},  // 16 GIRL_IDLE_INTRO_TECK_TO_STUNNED
    {297, 100, 0x2a8},  // 16 GUY_IDLE_INTRO_TECK_TO_STUNNED
    {62, 100, 0x517},  // 17 GIRL_IDLE_INTRO_TECK_TO_ANGRY
    {298, 100, 0x2a8},  // 17 GUY_IDLE_INTRO_TECK_TO_ANGRY
    {63, 100, 0x517},  // 18 GIRL_IDLE_INTRO_TECK_TO_NORMAL
    {299, 100, 0x2a8},  // 18 GUY_IDLE_INTRO_TECK_TO_NORMAL
    {64, 100, 0x517},  // 19 GIRL_ENT_WALK_POP_1
    {300, 100, 0x2a8},  // 19 GUY_ENT_WALK_POP_1
    {65, 100, 0x517},  // 20 GIRL_ENT_WALK_POP_2
    {301, 100, 0x2a8},  // 20 GUY_ENT_WALK_POP_2
    {66, 100, 0x517},  // 21 GIRL_ENT_WALK_HIP_1
    {302, 100, 0x2a8},  // 21 GUY_ENT_WALK_HIP_1
    {67, 100, 0x517},  // 22 GIRL_ENT_WALK_HIP_2
    {303, 100, 0x2a8},  // 22 GUY_ENT_WALK_HIP_2
    {68, 100, 0x517},  // 23 GIRL_ENT_WALK_TECK_1
    {304, 100, 0x2a8},  // 23 GUY_ENT_WALK_TECK_1
    {69, 100, 0x517},  // 24 GIRL_ENT_WALK_TECK_2
    {305, 100, 0x2a8},  // 24 GUY_ENT_WALK_TECK_2
    {70, 100, 0x517},  // 25 GIRL_END_GOOD
    {306, 100, 0x2a8},  // 25 GUY_END_GOOD
    {71, 100, 0x517},  // 26 GIRL_END_GOOD_2
    {307, 100, 0x2a8},  // 26 GUY_END_GOOD_2
    {72, 100, 0x517},  // 27 GIRL_END_AVERAGE
    {308, 100, 0x2a8},  // 27 GUY_END_AVERAGE
    {73, 100, 0x517},  // 28 GIRL_END_AVERAGE_2
    {309, 100, 0x2a8},  // 28 GUY_END_AVERAGE_2
    {74, 100, 0x517},  // 29 GIRL_END_BAD
    {310, 100, 0x2a8},  // 29 GUY_END_BAD
    {75, 100, 0x517},  // 30 GIRL_END_BAD_2
    {311, 100, 0x2a8},  // 30 GUY_END_BAD_2
    {76, 100, 0x517},  // 31 GIRL_GROOVY_1
    {312, 100, 0x2a8},  // 31 GUY_GROOVY_1
    {77, 100, 0x517},  // 32 GIRL_GROOVY_2
    {313, 100, 0x2a8},  // 32 GUY_GROOVY_2
    {78, 100, 0x517},  // 33 GIRL_GROOVY_3
    {314, 100, 0x2a8},  // 33 GUY_GROOVY_3
    {79, 100, 0x517},  // 34 GIRL_GROOVY_4
    {315, 100, 0x2a8},  // 34 GUY_GROOVY_4
    {80, 100, 0x517},  // 35 GIRL_GROOVY_5
    {316, 100, 0x2a8},  // 35 GUY_GROOVY_5
    {81, 100, 0x517},  // 36 GIRL_GROOVY_6
    {317, 100, 0x2a8},  // 36 GUY_GROOVY_6
    {82, 100, 0x517},  // 37 GIRL_GROOVY_7
    {318, 100, 0x2a8},  // 37 GUY_GROOVY_7
    {83, 100, 0x517},  // 38 GIRL_GROOVY_8
    {319, 100, 0x2a8},  // 38 GUY_GROOVY_8
    {84, 100, 0x517},  // 39 GIRL_GROOVY_9
    {320, 100, 0x2a8},  // 39 GUY_GROOVY_9
    {85, 100, 0x517},  // 40 GIRL_GROOVY_10
    {321, 100, 0x2a8},  // 40 GUY_GROOVY_10
    {86, 100, 0x517},  // 41 GIRL_GROOVY_11
    {322, 100, 0x2a8},  // 41 GUY_GROOVY_11
    {87, 100, 0x517},  // 42 GIRL_GROOVY_12
    {323, 100, 0x2a8},  // 42 GUY_GROOVY_12
    {88, 100, 0x517},  // 43 GIRL_GROOVY_13
    {324, 100, 0x2a8},  // 43 GUY_GROOVY_13
    {89, 100, 0x517},  // 44 GIRL_GROOVY_14
    {325, 100, 0x2a8},  // 44 GUY_GROOVY_14
    {90, 100, 0x517},  // 45 GIRL_GROOVY_15
    {326, 100, 0x2a8},  // 45 GUY_GROOVY_15
    {91, 100, 0x517},  // 46 GIRL_GROOVY_16
    {327, 100, 0x2a8},  // 46 GUY_GROOVY_16
    {92, 100, 0x517},  // 47 GIRL_GROOVY_17
    {328, 100, 0x2a8},  // 47 GUY_GROOVY_17
    {93, 100, 0x517},  // 48 GIRL_GROOVY_18
    {329, 100, 0x2a8},  // 48 GUY_GROOVY_18
    {94, 100, 0x517},  // 49 GIRL_GROOVY_19
    {330, 100, 0x2a8},  // 49 GUY_GROOVY_19
    {95, 100, 0x517},  // 50 GIRL_GROOVY_20
    {331, 100, 0x2a8},  // 50 GUY_GROOVY_20
    {96, 100, 0x517},  // 51 GIRL_GROOVY_21
    {332, 100, 0x2a8},  // 51 GUY_GROOVY_21
    {97, 100, 0x517},  // 52 GIRL_GROOVY_22
    {333, 100, 0x2a8},  // 52 GUY_GROOVY_22
    {98, 100, 0x517},  // 53 GIRL_GROOVY_23
    {334, 100, 0x2a8},  // 53 GUY_GROOVY_23
    {99, 100, 0x517},  // 54 GIRL_GROOVY_24
    {335, 100, 0x2a8},  // 54 GUY_GROOVY_24
    {150, 100, 0x517},  // 55 GIRL_HOOK_POP_LEFT
    {386, 100, 0x2a8},  // 55 GUY_HOOK_POP_LEFT
    {154, 100, 0x517},  // 56 GIRL_HOOK_HIP_LEFT
    {390, 100, 0x2a8},  // 56 GUY_HOOK_HIP_LEFT
    {158, 100, 0x517},  // 57 GIRL_HOOK_TECK_LEFT
    {394, 100, 0x2a8},  // 57 GUY_HOOK_TECK_LEFT
    {151, 100, 0x517},  // 58 GIRL_HOOK_POP_RIGHT
    {387, 100, 0x2a8},  // 58 GUY_HOOK_POP_RIGHT
    {155, 100, 0x517},  // 59 GIRL_HOOK_HIP_RIGHT
    {391, 100, 0x2a8},  // 59 GUY_HOOK_HIP_RIGHT
    {159, 100, 0x517},  // 60 GIRL_HOOK_TECK_RIGHT
    {395, 100, 0x2a8},  // 60 GUY_HOOK_TECK_RIGHT
    {152, 100, 0x517},  // 61 GIRL_HOOK_POP_FRONT
    {388, 100, 0x2a8},  // 61 GUY_HOOK_POP_FRONT
    {156, 100, 0x517},  // 62 GIRL_HOOK_HIP_FRONT
    {392, 100, 0x2a8},  // 62 GUY_HOOK_HIP_FRONT
    {160, 100, 0x517},  // 63 GIRL_HOOK_TECK_FRONT
    {396, 100, 0x2a8},  // 63 GUY_HOOK_TECK_FRONT
    {153, 100, 0x517},  // 64 GIRL_HOOK_POP_BACK
    {389, 100, 0x2a8},  // 64 GUY_HOOK_POP_BACK
    {157, 100, 0x517},  // 65 GIRL_HOOK_HIP_BACK
    {393, 100, 0x2a8},  // 65 GUY_HOOK_HIP_BACK
    {161, 100, 0x517},  // 66 GIRL_HOOK_TECK_BACK
    {397, 100, 0x2a8},  // 66 GUY_HOOK_TECK_BACK
    {162, 100, 0x517},  // 67 GIRL_CB_CHARGE
    {398, 100, 0x2a8},  // 67 GUY_CB_CHARGE
    {143, 100, 0x517},  // 68 GIRL_TRAN_CHARGE_TO_IDLE
    {379, 100, 0x2a8},  // 68 GUY_TRAN_CHARGE_TO_IDLE
    {163, 100, 0x517},  // 69 GIRL_CB_CHARGE_TRANS
    {399, 100, 0x2a8},  // 69 GUY_CB_CHARGE_TRANS
    {164, 100, 0x517},  // 70 GIRL_FB_WAIT
    {400, 100, 0x2a8},  // 70 GUY_FB_WAIT
    {100, 100, 0x517},  // 71 GIRL_FLOU_1
    {336, 100, 0x2a8},  // 71 GUY_FLOU_1
    {101, 100, 0x517},  // 72 GIRL_FLOU_2
    {337, 100, 0x2a8},  // 72 GUY_FLOU_2
    {102, 100, 0x517},  // 73 GIRL_FLOU_3
    {338, 100, 0x2a8},  // 73 GUY_FLOU_3
    {103, 100, 0x517},  // 74 GIRL_FLOU_4
    {339, 100, 0x2a8},  // 74 GUY_FLOU_4
    {104, 100, 0x517},  // 75 GIRL_FLOU_5
    {340, 100, 0x2a8},  // 75 GUY_FLOU_5
    {105, 100, 0x517},  // 76 GIRL_FLOU_6
    {341, 100, 0x2a8},  // 76 GUY_FLOU_6
    {106, 100, 0x517},  // 77 GIRL_FLOU_7
    {342, 100, 0x2a8},  // 77 GUY_FLOU_7
    {107, 100, 0x517},  // 78 GIRL_FLOU_8
    {343, 100, 0x2a8},  // 78 GUY_FLOU_8
    {108, 100, 0x517},  // 79 GIRL_FLOU_9
    {344, 100, 0x2a8},  // 79 GUY_FLOU_9
    {109, 100, 0x517},  // 80 GIRL_FLOU_10
    {345, 100, 0x2a8},  // 80 GUY_FLOU_10
    {110, 100, 0x517},  // 81 GIRL_FLOU_11
    {346, 100, 0x2a8},  // 81 GUY_FLOU_11
    {111, 100, 0x517},  // 82 GIRL_FLOU_12
    {347, 100, 0x2a8},  // 82 GUY_FLOU_12
    {112, 100, 0x517},  // 83 GIRL_FLOU_13
    {348, 100, 0x2a8},  // 83 GUY_FLOU_13
    {113, 100, 0x517},  // 84 GIRL_FLOU_14
    {349, 100, 0x2a8},  // 84 GUY_FLOU_14
    {114, 100, 0x517},  // 85 GIRL_FLOU_15
    {350, 100, 0x2a8},  // 85 GUY_FLOU_15
    {115, 100, 0x517},  // 86 GIRL_FLOU_16
    {351, 100, 0x2a8},  // 86 GUY_FLOU_16
    {116, 100, 0x517},  // 87 GIRL_FLOU_17
    {352, 100, 0x2a8},  // 87 GUY_FLOU_17
    {117, 100, 0x517},  // 88 GIRL_FLOU_18
    {353, 100, 0x2a8},  // 88 GUY_FLOU_18
    {118, 100, 0x517},  // 89 GIRL_FLOU_19
    {354, 100, 0x2a8},  // 89 GUY_FLOU_19
    {119, 100, 0x517},  // 90 GIRL_FLOU_20
    {355, 100, 0x2a8},  // 90 GUY_FLOU_20
    {120, 100, 0x517},  // 91 GIRL_FLOU_21
    {356, 100, 0x2a8},  // 91 GUY_FLOU_21
    {121, 100, 0x517},  // 92 GIRL_FLOU_22
    {357, 100, 0x2a8},  // 92 GUY_FLOU_22
    {122, 100, 0x517},  // 93 GIRL_FLOU_23
    {358, 100, 0x2a8},  // 93 GUY_FLOU_23
    {123, 100, 0x517},  // 94 GIRL_FLOU_24
    {359, 100, 0x2a8},  // 94 GUY_FLOU_24
    {124, 100, 0x517},  // 95 GIRL_FLOU_360
    {360, 100, 0x2a8},  // 95 GUY_FLOU_360
    {125, 100, 0x517},  // 96 GIRL_FLOU_360_HIP
    {361, 100, 0x2a8},  // 96 GUY_FLOU_360_HIP
    {126, 100, 0x517},  // 97 GIRL_FLOU_360_POP
    {362, 100, 0x2a8},  // 97 GUY_FLOU_360_POP
    {127, 100, 0x517},  // 98 GIRL_FLOU_360_TECK
    {363, 100, 0x2a8},  // 98 GUY_FLOU_360_TECK
    {133, 100, 0x517},  // 99 GIRL_CB_HIP_1
    {369, 100, 0x2a8},  // 99 GUY_CB_HIP_1
    {134, 100, 0x517},  // 100 GIRL_CB_HIP_2
    {370, 100, 0x2a8},  // 100 GUY_CB_HIP_2
    {135, 100, 0x517},  // 101 GIRL_CB_HIP_3
    {371, 100, 0x2a8},  // 101 GUY_CB_HIP_3
    {136, 100, 0x517},  // 102 GIRL_CB_HIP_4
    {372, 100, 0x2a8},  // 102 GUY_CB_HIP_4
    {137, 100, 0x517},  // 103 GIRL_CB_HIP_5
    {373, 100, 0x2a8},  // 103 GUY_CB_HIP_5
    {128, 100, 0x517},  // 104 GIRL_CB_POP_1
    {364, 100, 0x2a8},  // 104 GUY_CB_POP_1
    {129, 100, 0x517},  // 105 GIRL_CB_POP_2
    {365, 100, 0x2a8},  // 105 GUY_CB_POP_2
    {130, 100, 0x517},  // 106 GIRL_CB_POP_3
    {366, 100, 0x2a8},  // 106 GUY_CB_POP_3
    {131, 100, 0x517},  // 107 GIRL_CB_POP_4
    {367, 100, 0x2a8},  // 107 GUY_CB_POP_4
    {132, 100, 0x517},  // 108 GIRL_CB_POP_5
    {368, 100, 0x2a8},  // 108 GUY_CB_POP_5
    {138, 100, 0x517},  // 109 GIRL_CB_TECK_1
    {374, 100, 0x2a8},  // 109 GUY_CB_TECK_1
    {139, 100, 0x517},  // 110 GIRL_CB_TECK_2
    {375, 100, 0x2a8},  // 110 GUY_CB_TECK_2
    {140, 100, 0x517},  // 111 GIRL_CB_TECK_3
    {376, 100, 0x2a8},  // 111 GUY_CB_TECK_3
    {141, 100, 0x517},  // 112 GIRL_CB_TECK_4
    {377, 100, 0x2a8},  // 112 GUY_CB_TECK_4
    {142, 100, 0x517},  // 113 GIRL_CB_TECK_5
    {378, 100, 0x2a8},  // 113 GUY_CB_TECK_5
    {147, 100, 0x517},  // 114 GIRL_CBF_HIP_GOOD
    {383, 100, 0x2a8},  // 114 GUY_CBF_HIP_GOOD
    {144, 100, 0x517},  // 115 GIRL_CBF_HIP_BAD
    {380, 100, 0x2a8},  // 115 GUY_CBF_HIP_BAD
    {148, 100, 0x517},  // 116 GIRL_CBF_POP_GOOD
    {384, 100, 0x2a8},  // 116 GUY_CBF_POP_GOOD
    {145, 100, 0x517},  // 117 GIRL_CBF_POP_BAD
    {381, 100, 0x2a8},  // 117 GUY_CBF_POP_BAD
    {149, 100, 0x517},  // 118 GIRL_CBF_TECK_GOOD
    {385, 100, 0x2a8},  // 118 GUY_CBF_TECK_GOOD
    {146, 100, 0x517},  // 119 GIRL_CBF_TECK_BAD
    {382, 100, 0x2a8},  // 119 GUY_CBF_TECK_BAD
    {176, 100, 0x517},  // 120 GIRL_FE_BREAKER_1
    {412, 100, 0x2a8},  // 120 GUY_FE_BREAKER_1
    {177, 100, 0x517},  // 121 GIRL_FE_BREAKER_2
    {413, 100, 0x2a8},  // 121 GUY_FE_BREAKER_2
    {178, 100, 0x517},  // 122 GIRL_FE_BREAKER_3
    {414, 100, 0x2a8},  // 122 GUY_FE_BREAKER_3
    {179, 100, 0x517},  // 123 GIRL_FE_BREAKER_4
    {415, 100, 0x2a8},  // 123 GUY_FE_BREAKER_4
    {181, 100, 0x517},  // 124 GIRL_FE_REACTION
    {417, 100, 0x2a8},  // 124 GUY_FE_REACTION
    {180, 100, 0x517},  // 125 GIRL_FE_IDLE
    {416, 100, 0x2a8},  // 125 GUY_FE_IDLE
    {182, 100, 0x517},  // 126 GIRL_FE_LUMINARO_IDLE
    {418, 100, 0x2a8},  // 126 GUY_FE_LUMINARO_IDLE
    {183, 100, 0x517},  // 127 GIRL_FE_LUMINARO_BREAKER_1
    {419, 100, 0x2a8},  // 127 GUY_FE_LUMINARO_BREAKER_1
    {184, 100, 0x517},  // 128 GIRL_FE_LUMINARO_BREAKER_2
    {420, 100, 0x2a8},  // 128 GUY_FE_LUMINARO_BREAKER_2
    {185, 100, 0x517},  // 129 GIRL_FE_LUMINARO_BREAKER_3
    {421, 100, 0x2a8},  // 129 GUY_FE_LUMINARO_BREAKER_3
    {186, 100, 0x517},  // 130 GIRL_FE_LUMINARO_BREAKER_4
    {422, 100, 0x2a8},  // 130 GUY_FE_LUMINARO_BREAKER_4
    {165, 100, 0x517},  // 133 GIRL_PHONEME_AI
    {401, 100, 0x2a8},  // 133 GUY_PHONEME_AI
    {166, 100, 0x517},  // 134 GIRL_PHONEME_ALL
    {402, 100, 0x2a8},  // 134 GUY_PHONEME_ALL
    {167, 100, 0x517},  // 135 GIRL_PHONEME_CDGQNRSTHYZ
    {403, 100, 0x2a8},  // 135 GUY_PHONEME_CDGQNRSTHYZ
    {168, 100, 0x517},  // 136 GIRL_PHONEME_E
    {404, 100, 0x2a8},  // 136 GUY_PHONEME_E
    {169, 100, 0x517},  // 137 GIRL_PHONEME_FV
    {405, 100, 0x2a8},  // 137 GUY_PHONEME_FV
    {170, 100, 0x517},  // 138 GIRL_PHONEME_L
    {406, 100, 0x2a8},  // 138 GUY_PHONEME_L
    {171, 100, 0x517},  // 139 GIRL_PHONEME_MBP
    {407, 100, 0x2a8},  // 139 GUY_PHONEME_MBP
    {172, 100, 0x517},  // 140 GIRL_PHONEME_O
    {408, 100, 0x2a8},  // 140 GUY_PHONEME_O
    {173, 100, 0x517},  // 141 GIRL_PHONEME_RESET
    {409, 100, 0x2a8},  // 141 GUY_PHONEME_RESET
    {174, 100, 0x517},  // 142 GIRL_PHONEME_U
    {410, 100, 0x2a8},  // 142 GUY_PHONEME_U
    {175, 100, 0x517},  // 143 GIRL_PHONEME_WQ
    {411, 100, 0x2a8},  // 143 GUY_PHONEME_WQ
    {242, 100, 0x40},  // 144 TGIRL_TRAIN_BROKEN
    {243, 100, 0x40},  // 145 TGIRL_TRAIN_IDLE
    {244, 100, 0x40},  // 146 TGIRL_TRAIN_GROOVY_1
    {245, 100, 0x40},  // 147 TGIRL_TRAIN_GROOVY_2
    {246, 100, 0x40},  // 148 TGIRL_TRAIN_GROOVY_3
    {247, 100, 0x40},  // 149 TGIRL_TRAIN_GROOVY_4
    {248, 100, 0x40},  // 150 TGIRL_TRAIN_GROOVY_5
    {249, 100, 0x40},  // 151 TGIRL_TRAIN_GROOVY_6
    {250, 100, 0x40},  // 152 TGIRL_TRAIN_GROOVY_7
    {251, 100, 0x40},  // 153 TGIRL_TRAIN_GROOVY_8
    {252, 100, 0x40},  // 154 TGIRL_TRAIN_GROOVY_9
    {253, 100, 0x40},  // 155 TGIRL_TRAIN_GROOVY_10
    {254, 100, 0x40},  // 156 TGIRL_TRAIN_GROOVY_11
    {255, 100, 0x40},  // 157 TGIRL_TRAIN_GROOVY_12
    {256, 100, 0x40},  // 158 TGIRL_TRAIN_GROOVY_13
    {257, 100, 0x40},  // 159 TGIRL_TRAIN_GROOVY_14
    {258, 100, 0x40},  // 160 TGIRL_TRAIN_GROOVY_15
    {259, 100, 0x40},  // 161 TGIRL_TRAIN_GROOVY_16
    {260, 100, 0x40},  // 162 TGIRL_TRAIN_GROOVY_17
    {261, 100, 0x40},  // 163 TGIRL_TRAIN_GROOVY_18
    {262, 100, 0x40},  // 164 TGIRL_TRAIN_GROOVY_19
    {263, 100, 0x40},  // 165 TGIRL_TRAIN_GROOVY_20
    {264, 100, 0x40},  // 166 TGIRL_TRAIN_GROOVY_21
    {265, 100, 0x40},  // 167 TGIRL_TRAIN_GROOVY_22
    {266, 100, 0x40},  // 168 TGIRL_TRAIN_GROOVY_23
    {267, 100, 0x40},  // 169 TGIRL_TRAIN_GROOVY_24
    {268, 100, 0x40},  // 170 TGIRL_TRAIN_FLOU_360
    {269, 100, 0x40},  // 171 TGIRL_TRAIN_HOOK_LEFT
    {270, 100, 0x40},  // 172 TGIRL_TRAIN_HOOK_RIGHT
    {271, 100, 0x40},  // 173 TGIRL_TRAIN_HOOK_FRONT
    {272, 100, 0x40},  // 174 TGIRL_TRAIN_HOOK_BACK
    {273, 100, 0x40},  // 175 TGIRL_TRAIN_CB_CHARGE
    {274, 100, 0x40},  // 176 TGIRL_TRAIN_CB_UP
    {275, 100, 0x40},  // 177 TGIRL_TRAIN_CB_DOWN
    {276, 100, 0x40},  // 178 TGIRL_TRAIN_CB_OUT
    {277, 100, 0x40},  // 179 TGIRL_TRAIN_CB_JUMP
    {278, 100, 0x40},  // 180 TGIRL_TRAIN_CB_SPIN
    {279, 100, 0x40},  // 181 TGIRL_TRAIN_CB_CLAP
    {280, 100, 0x40},  // 182 TGIRL_TRAIN_CB_LASSO
    {188, 100, 0x517},  // 183 GIRL_INTRO_GIRL_IDLE_GENERIC
    {193, 100, 0x517},  // 184 GIRL_INTRO_SLIDE3_PLAYER1_FEMALE1
    {194, 100, 0x517},  // 185 GIRL_INTRO_SLIDE3_PLAYER2_FEMALE2
    {189, 100, 0x517},  // 186 GIRL_INTRO_SLIDE11_FEMALE
    {190, 100, 0x517},  // 187 GIRL_INTRO_SLIDE11_FEMALE_IDLE
    {191, 100, 0x517},  // 188 GIRL_INTRO_SLIDE14_FEMALE2
    {192, 100, 0x517},  // 189 GIRL_INTRO_SLIDE14_FEMALE2_IDLE
    {217, 100, 0x517},  // 190 GIRL_OUTRO_SLIDE10_GIRL1
    {218, 100, 0x517},  // 191 GIRL_OUTRO_SLIDE10_GIRL2
    {219, 100, 0x517},  // 192 GIRL_OUTRO_SLIDE10_GIRL3
    {220, 100, 0x517},  // 193 GIRL_OUTRO_SLIDE10_GIRL4
    {221, 100, 0x517},  // 194 GIRL_OUTRO_SLIDE10_GIRL4_IDLE
    {222, 100, 0x517},  // 195 GIRL_OUTRO_SLIDE11_GIRL1
    {223, 100, 0x517},  // 196 GIRL_OUTRO_SLIDE11_GIRL1_IDLE
    {224, 100, 0x517},  // 197 GIRL_OUTRO_SLIDE11_GIRL2
    {225, 100, 0x517},  // 198 GIRL_OUTRO_SLIDE11_GIRL2_IDLE
    {226, 100, 0x517},  // 199 GIRL_OUTRO_SLIDE11_GIRL3
    {227, 100, 0x517},  // 200 GIRL_OUTRO_SLIDE11_GIRL3_IDLE
    {228, 100, 0x517},  // 201 GIRL_OUTRO_SLIDE11_GIRL4
    {229, 100, 0x517},  // 202 GIRL_OUTRO_SLIDE11_GIRL4_IDLE
    {232, 100, 0x517},  // 203 GIRL_OUTRO_SLIDE1_GIRL1_IDLE
    {233, 100, 0x517},  // 204 GIRL_OUTRO_SLIDE1_GIRL2_IDLE
    {234, 100, 0x517},  // 205 GIRL_OUTRO_SLIDE1_GIRL3_IDLE
    {235, 100, 0x517},  // 206 GIRL_OUTRO_SLIDE1_GIRL4_IDLE
    {238, 100, 0x517},  // 207 GIRL_OUTRO_SLIDE6_GIRL
    {239, 100, 0x517},  // 208 GIRL_OUTRO_SLIDE6_GIRL_IDLE
    {240, 100, 0x517},  // 209 GIRL_OUTRO_SLIDE7_GIRL
    {241, 100, 0x517},  // 210 GIRL_OUTRO_SLIDE7_GIRL_IDLE
    {230, 100, 0x517},  // 211 GIRL_OUTRO_SLIDE12_GIRL_PH
    {231, 100, 0x517},  // 212 GIRL_OUTRO_SLIDE12_GIRL_PH_IDLE
    {201, 100, 0x400},  // 213 GIRL_INTRO_SLIDE8_N1_MARI
    {202, 100, 0x400},  // 214 GIRL_INTRO_SLIDE8_N1_MARI_IDLE
    {197, 100, 0x400},  // 215 GIRL_INTRO_SLIDE6_JUDGE_MARI
    {198, 100, 0x400},  // 216 GIRL_INTRO_SLIDE6_JUDGE_MARI_IDLE
    {205, 100, 0x400},  // 217 GIRL_INTRO_SLIDE8_T1_MARI
    {206, 100, 0x400},  // 218 GIRL_INTRO_SLIDE8_T1_MARI_IDLE
    {209, 100, 0x400},  // 219 GIRL_INTRO_SLIDE8_V1_MARI
    {210, 100, 0x400},  // 220 GIRL_INTRO_SLIDE8_V1_MARI_IDLE
    {211, 100, 0x400},  // 221 GIRL_INTRO_SLIDE8_V2_MARI
    {212, 100, 0x400},  // 222 GIRL_INTRO_SLIDE8_V2_MARI_IDLE
    {215, 100, 0x400},  // 223 GIRL_INTRO_SLIDE8_V3_MARI
    {216, 100, 0x400},  // 224 GIRL_INTRO_SLIDE8_V3_MARI_IDLE
    {237, 100, 0x400},  // 225 GIRL_OUTRO_SLIDE1_MARI_IDLE
    {195, 100, 0x100},  // 226 GIRL_INTRO_SLIDE6_JUDGE_SELMAE
    {196, 100, 0x100},  // 227 GIRL_INTRO_SLIDE6_JUDGE_SELMAE_IDLE
    {199, 100, 0x100},  // 228 GIRL_INTRO_SLIDE8_N1_SELMAE
    {200, 100, 0x100},  // 229 GIRL_INTRO_SLIDE8_N1_SELMAE_IDLE
    {203, 100, 0x100},  // 230 GIRL_INTRO_SLIDE8_T1_SELMAE
    {204, 100, 0x100},  // 231 GIRL_INTRO_SLIDE8_T1_SELMAE_IDLE
    {207, 100, 0x100},  // 232 GIRL_INTRO_SLIDE8_V1_SELMAE
    {208, 100, 0x100},  // 233 GIRL_INTRO_SLIDE8_V1_SELMAE_IDLE
    {213, 100, 0x100},  // 234 GIRL_INTRO_SLIDE8_V3_SELMAE
    {214, 100, 0x100},  // 235 GIRL_INTRO_SLIDE8_V3_SELMAE_IDLE
    {236, 100, 0x100},  // 236 GIRL_OUTRO_SLIDE1_SELMAE_IDLE
    {424, 100, 0x2a8},  // 237 GUY_INTRO_GUY_IDLE_GENERIC
    {429, 100, 0x2a8},  // 238 GUY_INTRO_SLIDE3_PLAYER3_MALE1
    {430, 100, 0x2a8},  // 239 GUY_INTRO_SLIDE3_PLAYER4_MALE2
    {425, 100, 0x2a8},  // 240 GUY_INTRO_SLIDE12_MALE
    {426, 100, 0x2a8},  // 241 GUY_INTRO_SLIDE12_MALE_IDLE
    {427, 100, 0x2a8},  // 242 GUY_INTRO_SLIDE13_MALE2
    {428, 100, 0x2a8},  // 243 GUY_INTRO_SLIDE13_MALE2_IDLE
    {431, 100, 0x2a8},  // 244 GUY_OUTRO_SLIDE10_GUY1
    {432, 100, 0x2a8},  // 245 GUY_OUTRO_SLIDE10_GUY2
    {433, 100, 0x2a8},  // 246 GUY_OUTRO_SLIDE10_GUY3
    {434, 100, 0x2a8},  // 247 GUY_OUTRO_SLIDE10_GUY4
    {435, 100, 0x2a8},  // 248 GUY_OUTRO_SLIDE10_GUY4_IDLE
    {436, 100, 0x2a8},  // 249 GUY_OUTRO_SLIDE11_GUY1
    {437, 100, 0x2a8},  // 250 GUY_OUTRO_SLIDE11_GUY2
    {438, 100, 0x2a8},  // 251 GUY_OUTRO_SLIDE11_GUY3
    {439, 100, 0x2a8},  // 252 GUY_OUTRO_SLIDE11_GUY4
    {440, 100, 0x2a8},  // 253 GUY_OUTRO_SLIDE11_GUY4_IDLE
    {443, 100, 0x2a8},  // 254 GUY_OUTRO_SLIDE1_GUY1_IDLE
    {444, 100, 0x2a8},  // 255 GUY_OUTRO_SLIDE1_GUY2_IDLE
    {445, 100, 0x2a8},  // 256 GUY_OUTRO_SLIDE1_GUY3_IDLE
    {446, 100, 0x2a8},  // 257 GUY_OUTRO_SLIDE1_GUY4_IDLE
    {447, 100, 0x2a8},  // 258 GUY_OUTRO_SLIDE6_GUY
    {448, 100, 0x2a8},  // 259 GUY_OUTRO_SLIDE6_GUY_IDLE
    {449, 100, 0x2a8},  // 260 GUY_OUTRO_SLIDE7_GUY
    {450, 100, 0x2a8},  // 261 GUY_OUTRO_SLIDE7_GUY_IDLE
    {441, 100, 0x2a8},  // 262 GUY_OUTRO_SLIDE12_GUY_PH
    {442, 100, 0x2a8},  // 263 GUY_OUTRO_SLIDE12_GUY_PH_IDLE
    {1, 100, 0x80},  // 264 CS_INTRO_SLIDE1_LUC
    {2, 100, 0x80},  // 265 CS_INTRO_SLIDE2_LUC
    {3, 100, 0x80},  // 266 CS_INTRO_SLIDE2_LUC_IDLE
    {4, 100, 0x80},  // 267 CS_INTRO_SLIDE3_LUC
    {5, 100, 0x80},  // 268 CS_INTRO_SLIDE4_LUC
    {6, 100, 0x80},  // 269 CS_INTRO_SLIDE4_LUC_IDLE
    {7, 100, 0x80},  // 270 CS_INTRO_SLIDE5_LUC
    {8, 100, 0x80},  // 271 CS_INTRO_SLIDE5_LUC_IDLE
    {13, 100, 0x80},  // 272 CS_INTRO_SLIDE10
    {14, 100, 0x80},  // 273 CS_INTRO_SLIDE10_IDLE
    {15, 100, 0x80},  // 274 CS_INTRO_SLIDE15
    {16, 100, 0x80},  // 275 CS_INTRO_SLIDE15_IDLE
    {17, 100, 0x80},  // 276 CS_INTRO_SLIDE7
    {18, 100, 0x80},  // 277 CS_INTRO_SLIDE7_IDLE
    {19, 100, 0x80},  // 278 CS_INTRO_SLIDE9
    {20, 100, 0x80},  // 279 CS_INTRO_SLIDE9_IDLE
    {33, 100, 0x80},  // 280 CS_OUTRO_SLIDE1_LUC
    {34, 100, 0x80},  // 281 CS_OUTRO_SLIDE1_LUC_IDLE
    {35, 100, 0x80},  // 282 CS_OUTRO_SLIDE2_LUC
    {36, 100, 0x80},  // 283 CS_OUTRO_SLIDE2_LUC_IDLE
    {37, 100, 0x80},  // 284 CS_OUTRO_SLIDE8_LUC
    {38, 100, 0x80},  // 285 CS_OUTRO_SLIDE8_LUC_IDLE
    {39, 100, 0x80},  // 286 CS_OUTRO_SLIDE10_LUC
    {40, 100, 0x80},  // 287 CS_OUTRO_SLIDE10_LUC_IDLE
    {41, 100, 0x80},  // 288 CS_OUTRO_SLIDE11_LUC
    {42, 100, 0x80},  // 289 CS_OUTRO_SLIDE11_LUC_IDLE
    {43, 100, 0x80},  // 290 CS_OUTRO_SLIDE12_LUC_PH
    {44, 100, 0x80},  // 291 CS_OUTRO_SLIDE12_LUC_PH_IDLE
    {21, 100, 0x200},  // 292 CS_INTRO_DORIAN_IDLE_GENERIC
    {9, 100, 0x200},  // 293 CS_INTRO_SLIDE6_JUDGE_DORIAN
    {10, 100, 0x200},  // 294 CS_INTRO_SLIDE6_JUDGE_DORIAN_IDLE
    {11, 100, 0x200},  // 295 CS_INTRO_SLIDE8_N1_DORIAN
    {12, 100, 0x200},  // 296 CS_INTRO_SLIDE8_N1_DORIAN_IDLE
    {22, 100, 0x200},  // 297 CS_INTRO_SLIDE8_T1_DORIAN
    {23, 100, 0x200},  // 298 CS_INTRO_SLIDE8_T1_DORIAN_IDLE
    {24, 100, 0x200},  // 299 CS_INTRO_SLIDE8_T2_DORIAN
    {25, 100, 0x200},  // 300 CS_INTRO_SLIDE8_T2_DORIAN_IDLE
    {26, 100, 0x200},  // 301 CS_INTRO_SLIDE8_T3_DORIAN
    {27, 100, 0x200},  // 302 CS_INTRO_SLIDE8_T3_DORIAN_IDLE
    {28, 100, 0x200},  // 303 CS_INTRO_SLIDE8_V1_DORIAN
    {29, 100, 0x200},  // 304 CS_INTRO_SLIDE8_V1_DORIAN_IDLE
    {30, 100, 0x200},  // 305 CS_INTRO_SLIDE8_V3_DORIAN
    {31, 100, 0x200},  // 306 CS_INTRO_SLIDE8_V3_DORIAN_IDLE
    {32, 100, 0x200},  // 307 CS_OUTRO_SLIDE1_DORIAN_IDLE
    {423, 100, 0x2a8},  // 308 GUY_CS_IDLE_GENERIC
    {187, 100, 0x517},  // 308 GIRL_CS_IDLE_GENERIC
    {0, 100, 0x80},  // 308 CS_LUCIAN_IDLE_GENERIC
    {0, 100, 0x200},  // 308 CS_LUCIAN_IDLE_GENERIC
};

const int32_t cAIAnimEventMap::AnimProbVarOwner[kAnimProbVarCount] = {
    0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7,
    8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15,
    16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23,
    24, 24, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29, 30, 30, 31, 31,
    32, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37, 38, 38, 39, 39,
    40, 40, 41, 41, 42, 42, 43, 43, 44, 44, 45, 45, 46, 46, 47, 47,
    48, 48, 49, 49, 50, 50, 51, 51, 52, 52, 53, 53, 54, 54, 55, 55,
    56, 56, 57, 57, 58, 58, 59, 59, 60, 60, 61, 61, 62, 62, 63, 63,
    64, 64, 65, 65, 66, 66, 67, 67, 68, 68, 69, 69, 70, 70, 71, 71,
    72, 72, 73, 73, 74, 74, 75, 75, 76, 76, 77, 77, 78, 78, 79, 79,
    80, 80, 81, 81, 82, 82, 83, 83, 84, 84, 85, 85, 86, 86, 87, 87,
    88, 88, 89, 89, 90, 90, 91, 91, 92, 92, 93, 93, 94, 94, 95, 95,
    96, 96, 97, 97, 98, 98, 99, 99, 100, 100, 101, 101, 102, 102, 103, 103,
    104, 104, 105, 105, 106, 106, 107, 107, 108, 108, 109, 109, 110, 110, 111, 111,
    112, 112, 113, 113, 114, 114, 115, 115, 116, 116, 117, 117, 118, 118, 119, 119,
    120, 120, 121, 121, 122, 122, 123, 123, 124, 124, 125, 125, 126, 126, 127, 127,
    128, 128, 129, 129, 130, 130, 133, 133, 134, 134, 135, 135, 136, 136, 137, 137,
    138, 138, 139, 139, 140, 140, 141, 141, 142, 142, 143, 143, 144, 145, 146, 147,
    148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163,
    164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179,
    180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
    196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211,
    212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227,
    228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243,
    244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275,
    276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291,
    292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307,
    308, 308, 308, 308,
};
// clang-format on
