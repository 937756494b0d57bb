#include "SeedContent.h"

#include "Clock.h"
#include "StandinStore.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace SeedContent {
namespace {

// ---------------------------------------------------------------- test items

struct Item
{
    const char *name;
    const char *code;
    const char *about;    // what the patch measures
    const char *abnormal; // what a raised value can mean
    const char *department;
    const char *care; // everyday advice
};

// In the order of the item type numbers of "/index/FindTestNotes".
const Item kItems[kItemTypes] = {
    {"白细胞", "LEU", "尿液中的白细胞主要来自泌尿道，正常人尿中仅有极少量。检测块通过白细胞酯酶反应显色。",
     "白细胞增多常提示泌尿系统存在炎症，如膀胱炎、尿道炎或肾盂肾炎，也可见于女性白带污染标本。", "泌尿外科",
     "多饮水、勤排尿，注意会阴部清洁，避免憋尿；留取中段尿可减少污染。"},
    {"亚硝酸盐", "NIT", "某些细菌可将尿中的硝酸盐还原为亚硝酸盐，检测块据此提示是否存在细菌感染。",
     "阳性多提示大肠埃希菌等革兰阴性杆菌引起的尿路感染，需结合白细胞结果判断。", "泌尿外科",
     "以晨尿检测最为准确；如伴有尿频、尿急、尿痛，应及时就医。"},
    {"尿胆原", "URO", "尿胆原是胆红素在肠道内代谢后经肾脏排出的产物，反映肝脏和胆道的代谢情况。",
     "尿胆原升高可见于肝细胞损伤、溶血等情况；明显降低则可能与胆道梗阻有关。", "消化内科",
     "规律作息，少饮酒，避免滥用药物，减轻肝脏负担。"},
    {"蛋白质", "PRO", "健康人尿中仅有微量蛋白，常规检测为阴性。检测块对白蛋白最为敏感。",
     "持续的蛋白尿可能提示肾小球或肾小管损伤，也可见于发热、剧烈运动后的一过性升高。", "肾内科",
     "清淡饮食、控制盐分摄入，避免检测前剧烈运动；若多次阳性应到医院复查。"},
    {"酸碱度", "pH", "尿液酸碱度受饮食、代谢和肾脏调节影响，正常多在5.0到7.0之间。",
     "尿液持续偏酸或偏碱，可能与饮食结构、代谢异常、尿路感染或肾小管功能异常有关。", "肾内科",
     "荤素搭配、均衡饮食，适量饮水；结合其他项目综合判断。"},
    {"潜血", "BLD", "潜血检测反映尿液中红细胞或血红蛋白的存在，肉眼往往看不出来。",
     "潜血阳性可见于泌尿系统结石、炎症、肾小球疾病，女性经期也可能出现假阳性。", "泌尿外科",
     "避开经期检测，多饮水；反复阳性时需要进行尿沉渣镜检等进一步检查。"},
    {"比重", "SG", "尿比重反映肾脏的浓缩和稀释功能，与饮水量密切相关。",
     "比重持续偏高多见于饮水不足、脱水或糖尿；持续偏低则可能提示肾脏浓缩功能下降。", "肾内科",
     "每天饮水1500到2000毫升，出汗多时适当增加。"},
    {"酮体", "KET", "酮体是脂肪分解的中间产物，正常人尿中不能检出。",
     "酮体阳性可见于长时间饥饿、剧烈运动、节食减肥，糖尿病患者出现酮体需警惕酮症酸中毒。", "内分泌科",
     "规律进食，避免过度节食；糖尿病患者出现酮体应尽快就医。"},
    {"胆红素", "BIL", "正常尿液中不含胆红素，检测块对结合胆红素显色。",
     "尿胆红素阳性多提示肝细胞性或阻塞性黄疸，如肝炎、胆结石等。", "消化内科",
     "注意观察皮肤、巩膜是否发黄；阳性时应检查肝功能。"},
    {"葡萄糖", "GLU", "血糖超过肾脏的重吸收能力时，葡萄糖会出现在尿中。",
     "尿糖阳性常见于糖尿病，也可见于一次进食大量甜食后或肾性糖尿。", "内分泌科",
     "控制甜食和精制主食，适量运动；阳性时应检测空腹血糖和糖化血红蛋白。"},
    {"维生素C", "VC", "尿中维生素C含量反映近期的摄入情况，也会干扰潜血、葡萄糖等项目的显色。",
     "维生素C过高可能使潜血、葡萄糖等结果偏低；长期偏低则提示摄入不足。", "营养科",
     "检测前一天避免大量服用维生素C补充剂，多吃新鲜蔬菜水果。"},
    {"微量白蛋白", "MALB", "微量白蛋白是早期肾损伤的敏感指标，能在常规蛋白检测阳性之前发现异常。",
     "升高常见于糖尿病、高血压引起的早期肾损害，需要定期随访。", "肾内科",
     "控制血糖和血压，减少高盐高蛋白饮食，定期复查肾功能。"},
};

QString explanationPage(const Item &item, int state)
{
    const QString name = QString::fromUtf8(item.name);
    QString stateWord, meaning, advice;
    if (state == 3) {
        stateWord = QStringLiteral("重症");
        meaning = QStringLiteral("本次%1检测结果明显超出正常范围。").arg(name) + QString::fromUtf8(item.abnormal);
        advice = QStringLiteral("建议尽快到医院%1就诊，进行血、尿常规及相关检查，遵医嘱治疗，切勿自行用药。")
                     .arg(QString::fromUtf8(item.department));
    } else if (state == 2) {
        stateWord = QStringLiteral("轻症");
        meaning = QStringLiteral("本次%1检测结果轻度偏离正常范围，可能受饮食、饮水或作息影响，也可能是疾病的早期信号。")
                      .arg(name)
                  + QString::fromUtf8(item.abnormal);
        advice = QString::fromUtf8(item.care)
                 + QStringLiteral("建议一周后用晨尿复测；若仍异常，请到%1咨询医生。")
                       .arg(QString::fromUtf8(item.department));
    } else {
        stateWord = QStringLiteral("正常");
        meaning = QStringLiteral("本次%1检测结果在正常范围内，请继续保持良好的生活习惯。").arg(name);
        advice = QString::fromUtf8(item.care) + QStringLiteral("建议每月检测一次，持续关注身体变化。");
    }
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1（%2）</title>"
                          "<style>body{font-family:sans-serif;color:#333;margin:12px;line-height:1.6}"
                          "h2{color:#2194D3;font-size:18px}h3{font-size:15px;margin-bottom:4px}"
                          ".state{font-weight:bold}.note{color:#999;font-size:12px}</style></head><body>"
                          "<h2>%1（%2）</h2><p class=\"state\">检测结果：%3</p>"
                          "<h3>项目说明</h3><p>%4</p><h3>结果解读</h3><p>%5</p><h3>建议</h3><p>%6</p>"
                          "<p class=\"note\">以上内容仅供参考，不能替代医生的诊断和治疗。</p></body></html>")
        .arg(name, QString::fromUtf8(item.code), stateWord, QString::fromUtf8(item.about), meaning, advice);
}

// ---------------------------------------------------------------- articles

struct Entry
{
    const char *title;
    const char *summary;
};

struct List
{
    qint64 classid;
    qint64 classid1;
    const char *name;
    QColor colour;
    const Entry *entries;
    int count;
    const char *paragraphs[3];
};

const Entry kHotNews[] = {
    {"居家尿检走进千家万户，早筛早防成新习惯", "越来越多的家庭开始用试纸在家做尿液检测，及早发现身体的小变化。"},
    {"秋冬季节泌尿系统感染高发，专家提醒多喝水", "天气转凉后人们饮水减少，泌尿系统感染的就诊人数明显上升。"},
    {"调查显示：超六成上班族存在长期憋尿习惯", "久坐和工作繁忙让很多人习惯憋尿，这会增加尿路感染和结石的风险。"},
    {"慢性肾病早期无明显症状，定期尿检很关键", "慢性肾病被称为“沉默的杀手”，尿蛋白往往是最早出现的信号。"},
    {"糖尿病患者如何在家监测尿糖和尿酮", "除了测血糖，尿糖和尿酮体检测也能帮助糖友了解病情变化。"},
    {"体检报告上的“尿潜血+”意味着什么", "尿潜血阳性并不一定是大问题，但需要弄清楚原因。"},
    {"孕期尿检有哪些注意事项", "孕妈妈定期做尿检，可以及早发现妊娠期糖尿病和妊娠高血压。"},
    {"夏季高温出汗多，小心尿液浓缩和结石", "高温天气里出汗多、饮水少，尿液浓缩容易诱发泌尿系统结石。"},
    {"儿童尿检结果怎么看，家长需要了解这些", "儿童的尿检参考范围与成人略有不同，家长不必过度紧张。"},
    {"世界肾脏日：保护肾脏从日常做起", "控制血压血糖、少盐饮食、不乱用药，是保护肾脏的关键。"},
    {"晨尿和随机尿，检测结果有什么不同", "晨尿经过一夜浓缩，更能反映肾脏的真实情况。"},
    {"减肥期间尿里出现酮体正常吗", "过度节食会让身体分解脂肪供能，尿酮体因此可能出现阳性。"},
    {"医生提醒：尿液颜色变化是身体的“晴雨表”", "尿色偏深、泡沫增多或出现红色，都值得引起注意。"},
    {"家用健康检测设备选购指南", "选购家用检测产品时，要关注产品注册信息和使用说明。"},
    {"新版尿液检测卡上线，十二项指标一次看清", "新一代检测卡覆盖十二项常用指标，拍照即可读出结果。"},
};

const Entry kHealthCare[] = {
    {"每天喝多少水才合适", "成年人每天饮水1500到2000毫升为宜，少量多次效果更好。"},
    {"饮食清淡少盐，给肾脏减减负", "高盐饮食会增加肾脏负担，每天食盐摄入应控制在5克以内。"},
    {"规律作息，远离熬夜带来的健康隐患", "长期熬夜会打乱内分泌，影响代谢和免疫功能。"},
    {"适量运动的五个好处", "每周150分钟中等强度运动，有助于控制体重和血糖。"},
    {"秋季养生：润燥护肺正当时", "秋季气候干燥，多吃梨、百合、银耳等润燥食物。"},
    {"冬季进补要适度，别让肾脏超负荷", "大量进补高蛋白食物，可能加重肾脏的代谢负担。"},
    {"久坐族的健康自救指南", "每坐一小时起身活动五分钟，对腰椎和泌尿系统都有好处。"},
    {"健康早餐怎么吃", "一份好的早餐应包括主食、蛋白质和蔬果，避免油炸食品。"},
    {"戒烟限酒，从今天开始", "吸烟和过量饮酒会损害血管和肝肾功能。"},
    {"睡前泡脚的正确方法", "水温40度左右、时间15到20分钟为宜，糖尿病患者要防止烫伤。"},
    {"蔬菜水果怎么吃更营养", "每天吃够500克蔬菜和200到350克水果，颜色越丰富越好。"},
    {"情绪管理也是养生的一部分", "长期焦虑和压力会影响睡眠、血压和免疫力。"},
    {"中老年人如何科学补钙", "补钙要结合维生素D和适量日晒，过量补钙可能增加结石风险。"},
    {"办公室里的小运动", "伸展颈肩、踮脚尖、深呼吸，碎片时间也能活动身体。"},
    {"夏季防暑，这些细节别忽视", "高温天气注意补水补盐，避免在正午时段长时间户外活动。"},
};

const Entry kDiseases[] = {
    {"尿路感染：女性更常见的“难言之隐”", "尿频、尿急、尿痛是尿路感染的典型表现，及时治疗可以避免反复发作。"},
    {"肾结石的成因与预防", "饮水少、饮食结构不合理是肾结石的重要诱因。"},
    {"慢性肾炎需要注意什么", "慢性肾炎病程长，控制血压和蛋白尿是延缓进展的关键。"},
    {"糖尿病肾病：糖友要警惕的并发症", "长期血糖控制不佳会损伤肾脏微血管，出现微量白蛋白尿。"},
    {"膀胱炎反复发作怎么办", "反复发作的膀胱炎需要查找诱因，必要时做尿培养。"},
    {"前列腺增生的常见症状", "夜尿增多、排尿费力是中老年男性前列腺增生的常见表现。"},
    {"肾盂肾炎为什么会发烧腰痛", "细菌上行感染到肾盂，可引起高热、寒战和腰部疼痛。"},
    {"高血压肾损害早发现", "长期高血压会导致肾小动脉硬化，尿微量白蛋白是早期指标。"},
    {"痛风与尿酸性肾病", "尿酸长期偏高不仅引起关节痛，还可能沉积在肾脏。"},
    {"肾病综合征有哪些表现", "大量蛋白尿、低蛋白血症、水肿和高脂血症是其主要特点。"},
    {"急性肾损伤的常见原因", "脱水、药物和严重感染都可能导致肾功能在短时间内下降。"},
    {"黄疸与尿胆红素", "皮肤发黄、尿色加深时，尿胆红素检测可帮助判断原因。"},
    {"妊娠期糖尿病的筛查", "孕24到28周进行糖耐量试验，尿糖检测可作为日常参考。"},
    {"IgA肾病：年轻人中常见的肾小球疾病", "感冒后出现肉眼血尿，需要警惕IgA肾病。"},
    {"多囊肾的家族遗传", "多囊肾是常见的遗传性肾病，有家族史者应定期检查。"},
};

const Entry kSystems[] = {
    {"认识我们的泌尿系统", "泌尿系统由肾脏、输尿管、膀胱和尿道组成，负责生成和排出尿液。"},
    {"肾脏是如何过滤血液的", "每个肾脏约有一百万个肾单位，每天过滤约180升血液。"},
    {"膀胱能装多少尿", "成年人膀胱容量一般在350到500毫升之间。"},
    {"内分泌系统与代谢健康", "胰岛素、甲状腺激素等共同调节人体的代谢平衡。"},
    {"肝脏与胆红素代谢", "衰老的红细胞分解产生胆红素，经肝脏处理后随胆汁排出。"},
    {"免疫系统如何对抗尿路细菌", "尿液冲刷和黏膜防御是泌尿道抵御细菌的第一道防线。"},
    {"血压与肾脏的相互影响", "肾脏通过调节水盐平衡参与血压调控，血压过高又会损伤肾脏。"},
    {"男性生殖泌尿系统的特点", "男性尿道较长，前列腺位于膀胱下方，包绕尿道。"},
    {"女性泌尿系统为何易感染", "女性尿道短而直，距离肛门较近，细菌更容易上行。"},
    {"消化系统与营养吸收", "营养物质在小肠吸收，代谢废物最终经肾脏和肠道排出。"},
    {"人体的水盐平衡", "抗利尿激素和醛固酮共同维持体内水和电解质的稳定。"},
    {"神经系统如何控制排尿", "排尿反射受大脑和脊髓共同控制，憋尿过久会削弱这一功能。"},
    {"心血管系统与肾脏供血", "肾脏血流量约占心输出量的四分之一。"},
    {"酸碱平衡的调节", "肺和肾脏共同维持血液酸碱度稳定在7.35到7.45之间。"},
    {"老年人器官功能的变化", "随着年龄增长，肾小球滤过率逐渐下降，用药需更谨慎。"},
};

const Entry kCommonSense[] = {
    {"正确留取尿液标本的方法", "清洁外阴后留取中段尿，标本应在一小时内完成检测。"},
    {"尿检前需要空腹吗", "尿常规一般不需要空腹，但检测前不宜大量饮水或剧烈运动。"},
    {"尿液泡沫多就是蛋白尿吗", "排尿过急、尿液浓缩也会产生泡沫，持续不消退才需警惕。"},
    {"哪些药物会影响尿检结果", "维生素C、部分抗生素和利尿剂都可能干扰检测结果。"},
    {"尿比重高低说明什么", "尿比重与饮水量相关，单次异常意义有限，需要结合复测。"},
    {"尿液检测卡的保存方法", "检测卡应密封避光保存，开封后尽快使用，不要触摸检测块。"},
    {"拍照读卡时光线怎么选", "在均匀的自然光或白光下拍摄，避免阴影和反光。"},
    {"经期能做尿检吗", "经血会导致潜血和蛋白假阳性，建议经期结束三天后再检测。"},
    {"尿色发黄一定是生病了吗", "饮水少、服用维生素B族都会让尿色变黄，多喝水后可恢复。"},
    {"一天排尿几次算正常", "成年人白天排尿4到6次、夜间0到1次属于正常范围。"},
    {"检测结果“轻症”该怎么办", "轻度异常多与生活习惯有关，调整后复测，持续异常再就医。"},
    {"家庭检测与医院化验的区别", "家庭检测适合日常筛查，确诊仍需以医院检查为准。"},
    {"尿检试纸为什么会过期失效", "试纸上的化学试剂会随时间和湿度变化而失去活性。"},
    {"喝水太多会影响检测吗", "大量饮水会稀释尿液，使部分指标偏低。"},
    {"如何看懂尿常规报告单", "报告单上的“+”表示阳性程度，“-”表示阴性。"},
};

const List kLists[] = {
    {101,
     0,
     "热门资讯",
     QColor("#3a76a5"),
     kHotNews,
     int(std::size(kHotNews)),
     {"业内人士表示，随着居民健康意识的提高，家庭自我检测正在成为慢病管理的重要补充。通过定期检测，用户可以及早发现异常"
      "指标，并在医生指导下进行干预。",
      "专家提醒，家庭检测的结果只能作为健康参考，出现持续异常或伴有明显不适时，应及时到正规医院就诊，切勿自行用药。",
      "在日常生活中，保持充足饮水、均衡饮食、规律作息和适量运动，是维护泌尿系统和代谢健康最简单也最有效的方法。"}},
    {103,
     0,
     "健康养生",
     QColor("#81c345"),
     kHealthCare,
     int(std::size(kHealthCare)),
     {"养生并不神秘，关键在于把健康的习惯融入每天的生活。饮食上讲究多样化，少油少盐少糖；作息上尽量固定时间入睡和起床"
      "。",
      "运动要量力而行，循序渐进。快走、慢跑、游泳、太极拳都是适合大多数人的有氧运动，每次30分钟左右即可。",
      "定期体检和居家自测相结合，可以更全面地了解自己的身体状况，做到早发现、早调整。"}},
    {102,
     1,
     "疾病",
     QColor("#f82c4d"),
     kDiseases,
     int(std::size(kDiseases)),
     {"这类疾病早期往往症状不明显，容易被忽视。尿常规检测简便易行，是发现早期异常的重要手段。",
      "一旦确诊，应在专科医生指导下规范治疗，按时复查，不要因为症状缓解就自行停药。",
      "预防方面，多饮水、不憋尿、控制血压血糖、避免滥用止痛药和抗生素，都能有效降低发病风险。"}},
    {102,
     2,
     "系统",
     QColor("#76a9d1"),
     kSystems,
     int(std::size(kSystems)),
     {"人体的各个系统相互配合、相互影响，共同维持内环境的稳定。了解它们的工作方式，有助于读懂自己的检测结果。",
      "尿液是血液经肾脏过滤后形成的，其中的成分变化可以反映肾脏、肝脏、内分泌等多个系统的状况。",
      "当某个环节出现问题时，身体常常会通过尿液发出信号，这正是尿液检测的意义所在。"}},
    {102,
     3,
     "常识",
     QColor("#fa802a"),
     kCommonSense,
     int(std::size(kCommonSense)),
     {"正确的检测方法是获得可靠结果的前提。使用检测卡前请仔细阅读说明书，按要求留取尿液并在规定时间内读取结果。",
      "检测结果受饮食、饮水、药物和标本保存等多种因素影响，单次异常不必过度紧张，可以在调整后复测。",
      "如果多次检测结果异常，或者出现尿频、尿痛、水肿、乏力等症状，请及时就医。"}},
};

QString articleBody(const List &list, const Entry &entry, const QString &date)
{
    return QStringLiteral("<h2>%1</h2><p class=\"meta\">%2 · %3</p><p>%4</p><p>%5</p><p>%6</p><p>%7</p>"
                          "<p class=\"note\">本文内容仅供参考，不能替代医生的诊断和治疗。</p>")
        .arg(QString::fromUtf8(entry.title), QString::fromUtf8(list.name), date, QString::fromUtf8(entry.summary),
             QString::fromUtf8(list.paragraphs[0]), QString::fromUtf8(list.paragraphs[1]),
             QString::fromUtf8(list.paragraphs[2]));
}

QString articlePicture(int listIndex, int variant)
{
    return QStringLiteral("article_%1_%2.png").arg(listIndex).arg(variant);
}

// ---------------------------------------------------------------- banners

struct BannerText
{
    const char *position;
    const char *title;
    const char *subtitle;
    QColor from, to;
    qint64 value;
};

const BannerText kBanners[] = {
    {"IndexAdvert", "居家尿检 轻松掌握健康", "十二项指标 拍照即得结果", QColor("#2194D3"), QColor("#76a9d1"), 1},
    {"IndexAdvert", "关爱肾脏 从每一次检测开始", "早发现 早调整 早安心", QColor("#81c345"), QColor("#c5dcb7"), 2},
    {"IndexAdvert", "健康养生 每日一读", "专业资讯 科学养生", QColor("#fa802a"), QColor("#fadc00"), 3},
    {"LtAdvert", "新版检测卡上线", "扫码即测 结果自动保存", QColor("#3a76a5"), QColor("#2194D3"), 4},
    {"LtAdvert", "邀请家人一起检测", "全家健康 一目了然", QColor("#f82c4d"), QColor("#fcbec8"), 5},
};

QString bannerPicture(int index)
{
    return QStringLiteral("banner_%1.png").arg(index + 1);
}

QFont pictureFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool drawBanner(const BannerText &b, const QString &path)
{
    const bool top = qstrcmp(b.position, "IndexAdvert") == 0;
    QImage image(750, top ? 400 : 130, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, b.from);
    gradient.setColorAt(1, b.to);
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(image.width() * 0.82, image.height() * 0.3), image.height() * 0.55, image.height() * 0.55);
    p.drawEllipse(QPointF(image.width() * 0.12, image.height() * 0.95), image.height() * 0.35, image.height() * 0.35);
    p.setPen(Qt::white);
    p.setFont(pictureFont(top ? 46 : 34, true));
    const QRect titleRect(40, 0, image.width() - 80, top ? image.height() / 2 + 20 : image.height() / 2 + 6);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, QString::fromUtf8(b.title));
    p.setFont(pictureFont(top ? 28 : 22, false));
    const QRect subtitleRect(40, titleRect.bottom() + (top ? 16 : 6), image.width() - 80, 50);
    p.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(b.subtitle));
    p.end();
    return image.save(path, "PNG");
}

bool drawArticlePicture(const List &list, int variant, const QString &path)
{
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = list.colour;
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, base.lighter(100 + 25 * variant));
    gradient.setColorAt(1, base.darker(110));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    // A drop, a leaf or a cross, by variant.
    QPainterPath shape;
    if (variant == 0) {
        shape.moveTo(120, 30);
        shape.cubicTo(160, 80, 170, 110, 120, 140);
        shape.cubicTo(70, 110, 80, 80, 120, 30);
    } else if (variant == 1) {
        shape.addEllipse(QPointF(120, 85), 55, 30);
    } else {
        shape.addRect(105, 40, 30, 90);
        shape.addRect(75, 70, 90, 30);
        shape.setFillRule(Qt::WindingFill);
    }
    p.drawPath(shape);
    p.setPen(Qt::white);
    p.setFont(pictureFont(26, true));
    p.drawText(QRect(0, 130, image.width(), 44), Qt::AlignCenter, QString::fromUtf8(list.name));
    p.end();
    return image.save(path, "PNG");
}

// ---------------------------------------------------------------- demo account

struct DemoDetection
{
    int daysAgo;
    // Degree level per patch of card A (items 1 to 12 in patch order):
    // 0 normal, 1 mild, 2 moderate, 3 severe.
    int levels[12];
};

const DemoDetection kDemoDetections[] = {
    {40, {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0}},
    {25, {2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}},
    {12, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// Standard colours of the package's colour chart (DetectItemStandard) per item
// and degree level: id, colour and score; id 0 where the chart has no such degree.
struct Standard
{
    int id, r, g, b, score;
};
const Standard kStandards[12][4] = {
    {{11, 241, 235, 205, 100}, {12, 225, 208, 200, 85}, {13, 200, 170, 185, 70}, {14, 160, 120, 160, 50}},
    {{21, 251, 247, 232, 100}, {0, 0, 0, 0, 0}, {22, 248, 212, 215, 70}, {23, 240, 175, 190, 50}},
    {{31, 246, 220, 190, 100}, {33, 240, 170, 160, 85}, {34, 232, 140, 140, 70}, {35, 222, 110, 125, 50}},
    {{41, 228, 232, 110, 100}, {42, 200, 218, 118, 85}, {43, 165, 203, 120, 70}, {44, 140, 190, 130, 50}},
    {{51, 240, 140, 70, 100}, {57, 30, 110, 130, 85}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    {{61, 238, 200, 90, 100}, {62, 205, 200, 90, 85}, {63, 160, 180, 90, 65}, {64, 100, 150, 90, 45}},
    {{71, 40, 110, 95, 100}, {76, 196, 168, 50, 90}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    {{81, 235, 205, 185, 100}, {82, 230, 180, 180, 85}, {83, 215, 140, 160, 70}, {84, 185, 95, 135, 50}},
    {{91, 240, 228, 195, 100}, {0, 0, 0, 0, 0}, {92, 228, 200, 178, 65}, {93, 208, 172, 164, 45}},
    {{101, 120, 190, 185, 100}, {102, 120, 185, 140, 85}, {103, 135, 170, 95, 65}, {104, 145, 140, 70, 45}},
    {{111, 60, 120, 170, 100}, {112, 90, 150, 160, 90}, {114, 180, 195, 110, 75}, {0, 0, 0, 0, 0}},
    {{121, 235, 235, 215, 100}, {122, 200, 210, 215, 85}, {123, 160, 180, 210, 70}, {124, 120, 140, 200, 50}},
};

// A measured patch close to its standard colour.
DetectValue demoValue(const Standard &standard, int jitter)
{
    DetectValue v;
    v.standardId = standard.id;
    v.r = qBound(0, standard.r + jitter, 255);
    v.g = qBound(0, standard.g - jitter, 255);
    v.b = qBound(0, standard.b + jitter / 2, 255);
    v.spot = 0;
    return v;
}

bool seedDemoAccount(StandinStore &store)
{
    const qint64 accountId = store.createAccount(QString::fromLatin1(kDemoPhone), QString::fromLatin1(kDemoPassword));
    if (accountId == 0)
        return false;
    store.setAccountField(accountId, QStringLiteral("realname"), QStringLiteral("李明"));
    store.setAccountField(accountId, QStringLiteral("sex"), 1);
    Person person;
    person.name = QStringLiteral("李明");
    person.sex = 1;
    person.age = QStringLiteral("1988-05-12");
    const qint64 personId = store.savePerson(accountId, person);
    if (personId == 0)
        return false;

    const QDateTime now = Clock::now();
    const QDate birthday(1988, 5, 12);
    int serial = 1;
    for (const DemoDetection &demo : kDemoDetections) {
        Detection d;
        d.userId = accountId;
        d.homeId = personId;
        d.productId = 1;
        const QDateTime when = now.addDays(-demo.daysAgo).addSecs(-3600 * (serial + 1));
        d.detectDate = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        d.detectAgeMonth = birthday.daysTo(when.date()) / 30;
        // Card A ("A" selects the product), 16 characters or more.
        d.qrcode = QStringLiteral("A2026KV%1DEMO%2")
                       .arg(serial, 4, 10, QLatin1Char('0'))
                       .arg(serial * 7919, 6, 10, QLatin1Char('0'));
        // Scoring as the phone does: one severe item sets the score to its own,
        // otherwise the average of the twelve item scores.
        bool allNormal = true;
        int sum = 0;
        int severe = -1;
        for (int i = 0; i < 12; ++i) {
            const Standard &standard = kStandards[i][demo.levels[i]];
            d.values.append(demoValue(standard, (i * 3 + serial) % 5 - 2));
            allNormal = allNormal && demo.levels[i] == 0;
            sum += standard.score;
            if (demo.levels[i] == 3)
                severe = severe < 0 ? standard.score : qMin(severe, standard.score);
        }
        d.score = severe >= 0 ? severe : sum / 12;
        d.qualified = allNormal ? 1 : 0;
        d.detail = QStringLiteral("");
        if (store.addDetection(accountId, d) == 0)
            return false;
        ++serial;
    }

    const MedicalRecord records[] = {
        {now.addDays(-60).toString(QStringLiteral("yyyy-MM-dd")), 12, QStringLiteral("肾内科"),
         QStringLiteral("王建国")},
        {now.addDays(-150).toString(QStringLiteral("yyyy-MM-dd")), 7, QStringLiteral("泌尿外科"),
         QStringLiteral("陈晓兰")},
        {now.addDays(-320).toString(QStringLiteral("yyyy-MM-dd")), 3, QStringLiteral("内分泌科"),
         QStringLiteral("赵志强")},
    };
    for (const MedicalRecord &record : records) {
        if (!store.addMedicalRecord(accountId, record))
            return false;
    }
    return true;
}

} // namespace

QString itemName(int type)
{
    if (type < 0 || type >= kItemTypes)
        return QString();
    return QString::fromUtf8(kItems[type].name);
}

bool ensurePictures(const QString &mediaDir)
{
    if (!QDir().mkpath(mediaDir))
        return false;
    bool ok = true;
    for (int i = 0; i < int(std::size(kBanners)); ++i) {
        const QString path = mediaDir + QLatin1Char('/') + bannerPicture(i);
        if (!QFileInfo::exists(path))
            ok = drawBanner(kBanners[i], path) && ok;
    }
    for (int l = 0; l < int(std::size(kLists)); ++l) {
        for (int v = 0; v < 3; ++v) {
            const QString path = mediaDir + QLatin1Char('/') + articlePicture(l, v);
            if (!QFileInfo::exists(path))
                ok = drawArticlePicture(kLists[l], v, path) && ok;
        }
    }
    return ok;
}

bool seed(StandinStore &store, const QString &mediaDir)
{
    WriteTransaction write(store.database());
    bool ok = write.isOpen() && seedDemoAccount(store);

    for (int i = 0; ok && i < int(std::size(kBanners)); ++i) {
        ok = store.addBanner(Banner {QString::fromUtf8(kBanners[i].position), bannerPicture(i), kBanners[i].value,
                                     QString::fromUtf8(kBanners[i].title)});
    }

    // Articles of all lists interleaved, oldest first: a higher id is a newer article.
    const QDateTime newest = Clock::now().addSecs(-3600);
    int maxCount = 0;
    for (const List &list : kLists)
        maxCount = qMax(maxCount, list.count);
    const int total = maxCount * int(std::size(kLists));
    qint64 id = 1000;
    int n = 0;
    for (int i = 0; ok && i < maxCount; ++i) {
        for (int l = 0; ok && l < int(std::size(kLists)); ++l) {
            const List &list = kLists[l];
            if (i >= list.count)
                continue;
            const Entry &entry = list.entries[i];
            const QString date =
                newest.addSecs(-qint64(total - 1 - n) * 7 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            Article a;
            a.id = ++id;
            a.classid = list.classid;
            a.classid1 = list.classid1;
            a.title = QString::fromUtf8(entry.title);
            a.content = QString::fromUtf8(entry.summary);
            a.image = articlePicture(l, i % 3);
            a.publishDate = date;
            a.body = articleBody(list, entry, date);
            ok = store.addArticle(a) != 0;
            ++n;
        }
    }

    for (int type = 0; ok && type < kItemTypes; ++type) {
        for (int state = 1; ok && state <= 3; ++state)
            ok = store.addExplanation(type, state, explanationPage(kItems[type], state));
    }

    return ok && write.commit() && ensurePictures(mediaDir);
}

} // namespace SeedContent
