#!/usr/bin/env python3
"""Generates the repetitive demo data of the sandbox: the three paper
packages (papers/<id>/<id>.json and one <n>.html page per question; the
pages' shared style and script live in page-assets/, written by hand), the
earlier results of the demo users (results.json) and the two user photos.
The generated files are committed; run this again after changing it:
    python3 sandbox/data/generate.py
"""
import base64, json, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- questions
RADIO = [
    ("发现火灾时，首先应当拨打的报警电话是？", ["110", "119", "120", "122"], "B"),
    ("使用灭火器灭火时，喷嘴应当对准？", ["火焰顶部", "火焰中部", "火焰根部", "烟雾最浓处"], "C"),
    ("安全色中，表示“禁止、停止”含义的颜色是？", ["红色", "黄色", "蓝色", "绿色"], "A"),
    ("进入有限空间作业前，必须首先进行的是？", ["通风与气体检测", "清点工具", "填写日志", "更换工作服"], "A"),
    ("以下哪种密码最安全？", ["123456", "生日加姓名", "Qz#7vK!2pL9", "公司名称"], "C"),
    ("收到要求提供账号密码的陌生邮件，正确的做法是？", ["立即回复", "点击链接核实", "转发给同事", "不予理会并报告信息部门"], "D"),
    ("触电事故发生后，首先应当？", ["立即拉人", "切断电源", "拨打电话", "泼水降温"], "B"),
    ("安全生产方针是“安全第一、预防为主、（  ）”。", ["综合治理", "以人为本", "全员参与", "持续改进"], "A"),
    ("离开工位时，电脑应当？", ["保持原样", "关闭显示器", "锁定屏幕", "拔掉网线"], "C"),
    ("高处作业是指在坠落高度基准面多少米以上有可能坠落的高处进行的作业？", ["1米", "2米", "3米", "5米"], "B"),
    ("客户投诉处理的第一步应当是？", ["解释公司政策", "耐心倾听", "转交上级", "提出补偿"], "B"),
    ("公司重要数据的备份遵循“3-2-1”原则，其中“1”指的是？", ["一份离线或异地副本", "一天备份一次", "一名负责人", "一种存储介质"], "A"),
]
CHECKBOX = [
    ("以下属于个人防护用品的有？", ["安全帽", "防护眼镜", "绝缘手套", "手机"], "ABC"),
    ("电气火灾可以使用下列哪些灭火器扑救？", ["二氧化碳灭火器", "干粉灭火器", "清水灭火器", "泡沫灭火器"], "AB"),
    ("以下哪些行为可能导致信息泄露？", ["在公共场所讨论客户资料", "使用公共Wi-Fi登录内网", "定期修改密码", "随意丢弃打印的合同"], "ABD"),
    ("“三不伤害”原则包括？", ["不伤害自己", "不伤害他人", "不被他人伤害", "不伤害设备"], "ABC"),
    ("有效沟通的要素包括？", ["明确目标", "积极倾听", "及时反馈", "打断对方"], "ABC"),
    ("以下哪些属于事故隐患排查的内容？", ["设备状态", "作业环境", "人员操作行为", "员工籍贯"], "ABC"),
]
TEXT = [
    ("简述发生火灾时的疏散要点。", "请写出至少三点"),
    ("请写出你所在岗位的主要安全风险及防范措施。", "结合实际工作作答"),
    ("简述如何识别钓鱼邮件。", "请写出至少两种识别方法"),
    ("请谈谈提升客户满意度的方法。", "不少于50字"),
]

LETTERS = "ABCDEFGH"
TYPE_NAMES = {"radio": "单选题", "checkbox": "多选题", "text": "简答题"}

PAPERS = [
    # paper id, title, kinds in order (r = radio, c = checkbox, t = text)
    ("P2001", "安全生产知识测验", "rrcct"),
    ("P2002", "信息安全基础", "rrrrrrrrrrccccccrrtt"),
    ("P2003", "综合业务能力考试", ("rrrrrrrrrrcccccrrrrt" * 3)),
]
SCORES = {"r": 2, "c": 3, "t": 5}

# Every page of a package shares one style sheet and one script, which the
# sandbox puts into each package beside the pages (page-assets/).
PAGE = """<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no">
<meta name="format-detection" content="telephone=no">
<title>第{seq}题</title>
<link rel="stylesheet" href="paper.css">
</head>
<body class="{type}">
<div class="head"><span class="badge {type}">{typeName}</span><span class="num">第 {seq} 题</span><span class="score">{score}分</span></div>
<p class="stem">{stem}</p>
{body}
<script src="paper.js"></script>
</body>
</html>
"""


def option_html(kind, testid, letters_and_texts):
    input_type = "radio" if kind == "radio" else "checkbox"
    rows = []
    for letter, text in letters_and_texts:
        oid = "%s_%s" % (testid, letter)
        rows.append('<label class="option" for="%s"><input type="%s" name="q%s" id="%s" value="%s">'
                    '<span class="mark">%s</span><span>%s</span></label>' % (oid, input_type, testid, oid, letter, letter, text))
    return "\n".join(rows)


def write_papers():
    for paper_id, title, kinds in PAPERS:
        directory = os.path.join(HERE, "papers", paper_id)
        os.makedirs(directory, exist_ok=True)
        for name in os.listdir(directory):
            os.remove(os.path.join(directory, name))
        counters = {"r": 0, "c": 0, "t": 0}
        questions = []
        for index, kind in enumerate(kinds):
            seq = index + 1
            testid = "%s%03d" % (paper_id[1:], seq)
            bank = {"r": RADIO, "c": CHECKBOX, "t": TEXT}[kind]
            item = bank[counters[kind] % len(bank)]
            counters[kind] += 1
            qtype = {"r": "radio", "c": "checkbox", "t": "text"}[kind]
            if kind == "t":
                stem, hint = item
                correct = ""
                body = '<p class="hint">%s</p>\n<textarea id="%s_blank1" placeholder="请在此输入答案"></textarea>' % (hint, testid)
            else:
                stem, options, correct = item
                body = option_html(qtype, testid, list(zip(LETTERS, options)))
            questions.append({"testid": testid, "sequence": seq, "type": qtype,
                              "correct": correct, "score": SCORES[kind]})
            page = PAGE.format(seq=seq, type=qtype, typeName=TYPE_NAMES[qtype], score=SCORES[kind],
                               stem=stem, body=body)
            with open(os.path.join(directory, "%d.html" % seq), "w", encoding="utf-8") as out:
                out.write(page)
        with open(os.path.join(directory, paper_id + ".json"), "w", encoding="utf-8") as out:
            json.dump({"paperid": paper_id, "title": title, "questions": questions}, out,
                      ensure_ascii=False, indent=1)
            out.write("\n")


# ---------------------------------------------------------------- results
HISTORY = ["安全生产月度测验", "信息安全意识测验", "岗位技能练习", "消防知识练习", "职业健康测验", "合规知识测验"]


def write_results():
    demo = []
    for i in range(24):
        status = [2, 2, 1, 2, 0, 2, 3, 2, 4, 2, 1, 2][i % 12]
        objscore = 0 if status in (0, 3, 4) else 40 + (i * 7) % 55 + (0.5 if i % 5 == 0 else 0)
        total = objscore + (0 if status != 2 else (i * 3) % 10)
        demo.append({
            "exam_name": "%s（第%d期）" % (HISTORY[i % len(HISTORY)], 24 - i),
            "minutesAgo": 1440 * (i + 1) + 37 * i,
            "totalscore": total, "objscore": objscore, "status": status,
            "examid": "H%04d" % (i + 1), "queslib": i % 2, "shieldResult": i % 9 == 4,
        })
    lisi = [{"exam_name": "新员工入职考试", "minutesAgo": 4320, "totalscore": 88, "objscore": 80,
             "status": 2, "examid": "H9001", "queslib": 0, "shieldResult": False}]
    with open(os.path.join(HERE, "results.json"), "w", encoding="utf-8") as out:
        json.dump({"u1001": demo, "u1002": lisi}, out, ensure_ascii=False, indent=1)
        out.write("\n")


# ---------------------------------------------------------------- photos
def png(path, rgb, size=96):
    rows = b""
    centre, radius = size / 2, size / 2 - 2
    for y in range(size):
        row = b"\x00"
        for x in range(size):
            inside = ((x - centre) ** 2 + (y - centre) ** 2) ** .5 <= radius
            head = ((x - centre) ** 2 + (y - centre + size * 0.12) ** 2) ** .5 < size * 0.2
            body = ((x - centre) ** 2 + (y - centre - size * 0.42) ** 2) ** .5 < size * 0.34
            row += bytes([255, 255, 255] if not inside else [250, 250, 250] if head or body else rgb)
        rows += row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_photos():
    os.makedirs(os.path.join(HERE, "photos"), exist_ok=True)
    png(os.path.join(HERE, "photos", "zhangming.png"), [30, 111, 184])
    png(os.path.join(HERE, "photos", "lisi.png"), [214, 96, 77])


if __name__ == "__main__":
    write_papers()
    write_results()
    write_photos()
